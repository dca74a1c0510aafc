// A list's own mouse pointer, which can show an image loaded from a file.
#pragma once

#include "platform/MousePointer.h"

#include <string>

namespace tally {

/// Values as for the window's pointer; on a list 1 is the arrow and 99 shows the image
/// last loaded (the default pointer while none was).
class ListPointer : public MousePointer {
public:
    /// Loads `imageFile` (an .ico or .cur) as the custom image. False when the file cannot
    /// be read as a pointer image; the earlier image then stays.
    virtual bool loadCustomImage(const std::string& imageFile) = 0;
};

}  // namespace tally
