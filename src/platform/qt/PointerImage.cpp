#include "platform/qt/PointerImage.h"

#include "platform/RuntimeError.h"
#include "platform/SmallFile.h"

#include <QBuffer>
#include <QImageReader>
#include <QPixmap>

namespace tally {
namespace {

unsigned ReadLittleEndian16(const QByteArray& bytes, int at) {
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

}  // namespace

std::optional<QCursor> LoadPointerImage(const std::string& path) {
    QByteArray bytes;
    try {
        // Pointer images are a few kilobytes; a huge file is no pointer image, nor is
        // anything that is not a regular file.
        bytes = QByteArray::fromStdString(ReadSmallFile(path, 1 << 20));
    } catch (const RuntimeError&) {
        return std::nullopt;
    }

    // The header: reserved 0, type (1 icon, 2 cursor), image count; then one 16-byte
    // entry per image, whose bytes 4..7 hold a cursor's hotspot.
    const bool iconFile = bytes.size() >= 22 && ReadLittleEndian16(bytes, 0) == 0 &&
                          (ReadLittleEndian16(bytes, 2) == 1 || ReadLittleEndian16(bytes, 2) == 2) &&
                          ReadLittleEndian16(bytes, 4) >= 1;
    const bool cursorFile = iconFile && ReadLittleEndian16(bytes, 2) == 2;
    const int hotX = cursorFile ? static_cast<int>(ReadLittleEndian16(bytes, 10)) : -1;
    const int hotY = cursorFile ? static_cast<int>(ReadLittleEndian16(bytes, 12)) : -1;

    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The ico reader reads cursors too; anything else is taken for what it is.
    QImageReader reader(&buffer, iconFile ? QByteArray("ico") : QByteArray());
    const QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    const QPixmap pixmap = QPixmap::fromImage(image);
    if (hotX < 0 || hotX >= pixmap.width() || hotY < 0 || hotY >= pixmap.height())
        return QCursor(pixmap);  // centred
    return QCursor(pixmap, hotX, hotY);
}

}  // namespace tally
