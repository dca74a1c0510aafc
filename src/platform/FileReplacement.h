// What the rest of the program needs to know of PosixFileSystem::replaceFile beyond the
// FileSystem interface: how a program that ends in the middle of a save cleans up after
// it, and the points at which a test may stop a save.
#pragma once

namespace tally {

/// Removes the temporary files of replacements still under way, for a program that ends
/// at once in the middle of a save: the files they were to replace stay as they were.
/// Any thread may call it; while a file is being rewritten in place it waits until the
/// file holds its old or its new content.
void DiscardUnfinishedReplacements();

/// DiscardUnfinishedReplacements(), and every save that would begin later fails: for a
/// program that is about to be ended by a signal, so that nothing new is begun meanwhile.
void EndReplacements();

/// The points of an in-place rewrite at which a test stops the program to see what a
/// SIGKILL or a power loss there would leave. Each partly-copied point comes after the
/// first piece of that copy.
enum class ReplacementStage {
    ContentWritten,       ///< the new content is on disk, the file not yet touched
    BackupPartlyCopied,   ///< the copy of the old content is being made
    BackupKept,           ///< the copy of the old content is whole and on disk
    FilePartlyRewritten,  ///< the file holds the start of the new content
    FileRewritten,        ///< the file holds the new content, the copy is still kept
    RestorePartlyCopied,  ///< the old content is being put back
};

/// Called at each point with the point reached; none by default. Tests only.
void SetReplacementStageHook(void (*hook)(ReplacementStage));

/// Each platform's saver calls this at each point it reaches, for the hook above.
void ReplacementStageReached(ReplacementStage stage);

}  // namespace tally
