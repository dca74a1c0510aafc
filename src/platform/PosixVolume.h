// What the POSIX file system's questions need to know of the volume they ask: whether it
// answers over the wire, and so how many questions to keep in flight on it.
#pragma once

#include "platform/SystemCalls.h"

#include <cerrno>
#include <cstddef>
#include <functional>

namespace tally {

/// The file-system type (statfs f_type) answers over a network or through a user-space
/// daemon, where every question waits for a round trip.
bool TypeAnswersOverTheWire(unsigned long type);

/// Questions in flight on a volume of that kind: the count set for the process, or one
/// per core locally and many over the wire; within the descriptor budget's width.
unsigned InFlightFor(bool overTheWire);
/// A count was set for the process (PosixFileSystem::setQuestionsInFlight).
bool InFlightIsSet();

/// Asks each(k) for k in 0..count-1 about the entries of the open folder `fd`: on several
/// threads where the folder's volume answers over the wire and there are enough of them;
/// on a local disk the walk already keeps every core busy with whole folders.
void AskEach(SystemCalls& calls, int fd, std::size_t count, const std::function<void(std::size_t)>& each);

/// call() again for as long as it is interrupted by a signal (EINTR).
template <class Call>
auto Uninterrupted(Call&& call) {
    for (;;) {
        const auto result = call();
        if (!(result < 0 && errno == EINTR)) return result;
    }
}

}  // namespace tally
