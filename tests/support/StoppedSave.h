// A save of a file that a SIGKILL stopped half-way, as a power loss would: what the next
// save must find and set right.
#pragma once

#include "platform/FileReplacement.h"
#include "platform/PosixFileSystem.h"
#include "support/ChildProcess.h"

#include <csignal>
#include <string>

namespace tally::testing {

namespace detail {
inline ReplacementStage& StopAt() {
    static ReplacementStage stage = ReplacementStage::FileRewritten;
    return stage;
}
inline void KillAtTheStage(ReplacementStage stage) {
    if (stage == StopAt()) ::raise(SIGKILL);
}
}  // namespace detail

/// Saves `content` over `path` in a child process that is killed at `stage`; true when it
/// was. By default the file then holds `content`, and a copy of its old content is kept.
inline bool StopASave(const std::string& path, const std::string& content,
                      ReplacementStage stage = ReplacementStage::FileRewritten) {
    detail::StopAt() = stage;
    const pid_t child = StartChild([&] {
        SetReplacementStageHook(detail::KillAtTheStage);
        PosixFileSystem fs;
        auto out = fs.replaceFile(path);
        out->write(content.data(), content.size());
        out->commit();
    });
    return EndedBy(WaitForChild(child), SIGKILL);
}

}  // namespace tally::testing
