#!/usr/bin/env python3
"""Packs the application icon's PNG images into one Windows .ico file.

usage: make_windows_icon.py OUTPUT.ico IMAGE.png...

Each image goes in as it is (Windows Vista and later read PNG images inside an .ico), its
size read from the PNG header; the largest answers for 256 pixels and more.
"""
import struct
import sys


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise SystemExit("not a PNG image")
    return struct.unpack(">II", data[16:24])


def main(output, images):
    entries = []
    for path in images:
        with open(path, "rb") as image:
            data = image.read()
        width, height = png_size(data)
        entries.append((width, height, data))
    entries.sort(key=lambda entry: entry[0])
    header = struct.pack("<HHH", 0, 1, len(entries))
    offset = len(header) + 16 * len(entries)
    directory = b""
    for width, height, data in entries:
        directory += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(output, "wb") as icon:
        icon.write(header + directory + b"".join(data for _, _, data in entries))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    main(sys.argv[1], sys.argv[2:])
