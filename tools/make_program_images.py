#!/usr/bin/env python3
"""Draws the program's own images from simple shapes and writes them in the formats the
program reads: the hand pointer (HAND-M.CUR), the drag pointer (drag.ico) and the
application icon in every size a desktop asks for (PNG).

Plain Python, no imaging library: the shapes are polygons filled with exact horizontal
coverage and 16 sub-rows per pixel, so the images come out the same on every machine.

    tools/make_program_images.py            # writes into resources/
"""

import math
import os
import struct
import sys
import zlib

SUB_ROWS = 16


class Canvas:
    """Premultiplied RGBA in floats, 0..1."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def fill(self, polygon, rgba):
        """Fills a closed polygon (even-odd) with a colour given as (r, g, b, a) in 0..255."""
        r, g, b, a = (c / 255.0 for c in rgba)
        ys = [p[1] for p in polygon]
        top = max(0, int(math.floor(min(ys))))
        bottom = min(self.height, int(math.ceil(max(ys))))
        edges = list(zip(polygon, polygon[1:] + polygon[:1]))
        coverage = {}
        for row in range(top * SUB_ROWS, bottom * SUB_ROWS):
            y = (row + 0.5) / SUB_ROWS
            xs = []
            for (x0, y0), (x1, y1) in edges:
                if (y0 <= y < y1) or (y1 <= y < y0):
                    xs.append(x0 + (y - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            py = row // SUB_ROWS
            for left, right in zip(xs[0::2], xs[1::2]):
                left, right = max(0.0, left), min(float(self.width), right)
                if right <= left:
                    continue
                for px in range(int(left), min(self.width, int(math.ceil(right)))):
                    part = min(right, px + 1) - max(left, px)
                    if part > 0:
                        key = py * self.width + px
                        coverage[key] = coverage.get(key, 0.0) + part / SUB_ROWS
        for key, cover in coverage.items():
            alpha = min(cover, 1.0) * a
            dst = self.pixels[key]
            keep = 1.0 - alpha
            self.pixels[key] = [r * alpha + dst[0] * keep, g * alpha + dst[1] * keep,
                                b * alpha + dst[2] * keep, alpha + dst[3] * keep]

    def rgba_rows(self):
        """Straight (not premultiplied) 8-bit RGBA, top row first."""
        rows = []
        for y in range(self.height):
            row = bytearray()
            for x in range(self.width):
                r, g, b, a = self.pixels[y * self.width + x]
                if a <= 0.0:
                    row += b"\0\0\0\0"
                    continue
                row += bytes(min(255, int(round(c / a * 255))) for c in (r, g, b))
                row.append(min(255, int(round(a * 255))))
            rows.append(bytes(row))
        return rows


# ---- shapes -------------------------------------------------------------------------

def arc(cx, cy, radius, start, end, steps):
    return [(cx + radius * math.cos(start + (end - start) * i / steps),
             cy + radius * math.sin(start + (end - start) * i / steps)) for i in range(steps + 1)]


def rounded_rect(x, y, w, h, radius, steps=10):
    radius = max(0.0, min(radius, w / 2.0, h / 2.0))
    if radius == 0:
        return [(x, y), (x + w, y), (x + w, y + h), (x, y + h)]
    q = math.pi / 2
    return (arc(x + w - radius, y + radius, radius, -q, 0, steps)
            + arc(x + w - radius, y + h - radius, radius, 0, q, steps)
            + arc(x + radius, y + h - radius, radius, q, 2 * q, steps)
            + arc(x + radius, y + radius, radius, 2 * q, 3 * q, steps))


def thick_line(x0, y0, x1, y1, width):
    """A stroke with round ends."""
    angle = math.atan2(y1 - y0, x1 - x0)
    half = width / 2.0
    q = math.pi / 2
    return arc(x1, y1, half, angle - q, angle + q, 10) + arc(x0, y0, half, angle + q, angle + 3 * q, 10)


def grow(polygon, by):
    """Moves every point away from the polygon's centre by `by` (enough for the convex,
    rounded shapes drawn here)."""
    cx = sum(p[0] for p in polygon) / len(polygon)
    cy = sum(p[1] for p in polygon) / len(polygon)
    out = []
    for x, y in polygon:
        d = math.hypot(x - cx, y - cy) or 1.0
        out.append((x + (x - cx) / d * by, y + (y - cy) / d * by))
    return out


# ---- the images ---------------------------------------------------------------------

TEAL = (38, 98, 104, 255)
PAPER = (250, 248, 242, 255)
AMBER = (232, 170, 66, 255)
INK = (24, 28, 32, 255)
WHITE = (255, 255, 255, 255)


def application_icon(size):
    """Four tally strokes and the crossing fifth, on a calm teal tile. Small sizes put
    the strokes on whole pixels so that they stay apart."""
    c = Canvas(size, size)
    s = size / 256.0
    inset = 8 * s if size >= 48 else 0.0
    c.fill(rounded_rect(inset, inset, size - 2 * inset, size - 2 * inset, 46 * s), TEAL)
    small = size <= 48
    width = max(1, int(round(22 * s))) if small else 22 * s
    top, bottom = (round(60 * s), round(196 * s)) if small else (64 * s, 192 * s)
    for x in (76, 110, 144, 178):
        if small:
            left = int(round(x * s - width / 2.0))
            c.fill(rounded_rect(left, top, width, bottom - top, 0), PAPER)
        else:
            c.fill(thick_line(x * s, top, x * s, bottom, width), PAPER)
    c.fill(thick_line(50 * s, 168 * s, 206 * s, 88 * s, max(1.5, 22 * s)), AMBER)
    return c


def hand_pointer():
    """A pointing hand, white with a dark outline; the hotspot is the fingertip."""
    c = Canvas(32, 32)
    parts = [
        rounded_rect(9.5, 1.5, 5, 17, 2.5),     # index finger
        rounded_rect(14.0, 9.0, 4.6, 10, 2.3),  # middle finger
        rounded_rect(18.2, 10.0, 4.6, 9, 2.3),  # ring finger
        rounded_rect(22.4, 11.5, 4.4, 8, 2.2),  # little finger
        rounded_rect(9.5, 14.0, 17.3, 12.5, 4.5),  # palm
        rounded_rect(11.0, 22.0, 14.0, 8.5, 3.0),  # heel of the hand
    ]
    thumb = thick_line(5.0, 14.0, 10.5, 21.5, 4.6)
    for part in parts + [thumb]:
        c.fill(grow(part, 1.25), INK)
    for part in parts + [thumb]:
        c.fill(part, WHITE)
    # The knuckle creases keep the folded fingers apart.
    for x in (14.1, 18.3, 22.5):
        c.fill(rounded_rect(x - 0.45, 12.5, 0.9, 4.5, 0.45), (24, 28, 32, 200))
    return c, (12, 1)


def drag_pointer():
    """An up-and-down arrow over an entry bar: the entry moves along the list."""
    c = Canvas(32, 32)
    shaft = [(14, 8), (18, 8), (18, 24), (14, 24)]
    up = [(16, 1.5), (23.5, 9.5), (8.5, 9.5)]
    down = [(16, 30.5), (23.5, 22.5), (8.5, 22.5)]
    bar = rounded_rect(5, 13, 22, 6, 2)
    for shape in (shaft, up, down, bar):
        c.fill(grow(shape, 1.3), INK)
    for shape in (shaft, up, down):
        c.fill(shape, WHITE)
    c.fill(bar, AMBER)
    return c


# ---- file formats -------------------------------------------------------------------

def png_bytes(canvas):
    raw = b"".join(b"\0" + row for row in canvas.rgba_rows())

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib_bytes(canvas):
    """A 32-bit image as an icon directory stores it: the header counts the colour rows
    and the mask rows, both bottom-up; a mask bit of 1 is transparent."""
    w, h = canvas.width, canvas.height
    rows = canvas.rgba_rows()
    colour = bytearray()
    for row in reversed(rows):
        for x in range(w):
            r, g, b, a = row[4 * x:4 * x + 4]
            colour += bytes((b, g, r, a))
    stride = ((w + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x in range(w):
            if row[4 * x + 3] == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return header + bytes(colour) + bytes(mask)


def icon_file_bytes(images, cursor_hotspot=None):
    """An .ico (type 1) or, with a hotspot, a .cur (type 2) holding the images."""
    kind = 2 if cursor_hotspot else 1
    out = struct.pack("<HHH", 0, kind, len(images))
    offset = 6 + 16 * len(images)
    bodies = []
    for canvas in images:
        body = dib_bytes(canvas)
        if cursor_hotspot:
            word1, word2 = cursor_hotspot
        else:
            word1, word2 = 1, 32  # planes, bits per pixel
        out += struct.pack("<BBBBHHII", canvas.width % 256, canvas.height % 256, 0, 0,
                           word1, word2, len(body), offset)
        offset += len(body)
        bodies.append(body)
    return out + b"".join(bodies)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    print(path, len(data), "bytes")


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "resources")
    root = os.path.normpath(sys.argv[1] if len(sys.argv) > 1 else root)
    hand, hotspot = hand_pointer()
    write(os.path.join(root, "program", "HAND-M.CUR"), icon_file_bytes([hand], hotspot))
    write(os.path.join(root, "program", "drag.ico"), icon_file_bytes([drag_pointer()]))
    for size in (16, 24, 32, 48, 64, 128, 256):
        write(os.path.join(root, "icons", "hicolor", "%dx%d" % (size, size), "apps",
                           "lorvane-tally-desk.png"), png_bytes(application_icon(size)))


if __name__ == "__main__":
    main()
