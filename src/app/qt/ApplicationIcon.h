// The program's own icon, in every size the window system may ask for.
#pragma once

#include <QIcon>

namespace tally {

/// Built from the images compiled into the program, so that it needs no file beside it.
QIcon ApplicationIcon();

}  // namespace tally
