// Pushing what the program asked of the window system to the display now.
#pragma once

namespace tally {

/// Sends the window system's queued requests (a pointer change above all) to the display
/// at once, without handling any event, so that a loop that does not yield can still
/// show the hourglass. Does nothing where the window system sends them by itself.
void FlushToDisplay();

}  // namespace tally
