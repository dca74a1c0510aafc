// Loading an .ico or .cur file as a mouse pointer, hotspot included.
#pragma once

#include <QCursor>

#include <optional>
#include <string>

namespace tally {

/// The file's first image as a pointer. A cursor file (.cur, type 2) brings its own
/// hotspot; an icon (.ico, type 1) points with its centre, as an icon used as a pointer
/// does on Windows. Nothing when the file cannot be read as an image.
std::optional<QCursor> LoadPointerImage(const std::string& path);

}  // namespace tally
