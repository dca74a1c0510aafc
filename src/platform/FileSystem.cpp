/*
 * Keeps one test batch to a single open per folder: claim() lets one thread open a folder while
 * the others asking for it wait on answered_, and keep() or pass() ends that claim and wakes them.
 * letGoOfOpen() and clear() drop what was kept. The Presence helpers sort a lookup's error number
 * into a "no" about the name or an open question.
 */
#include "platform/FileSystem.h"

#include "platform/FolderHandle.h"

#include <cerrno>

namespace tally {

bool OpenFolders::claim(std::string_view folder, Entry& entry) {
    std::unique_lock lock(mutex_);
    // Loops because a wake-up may be spurious or for another folder; it returns only once this
    // folder is known or no thread is opening it.
    for (;;) {
        if (const auto it = folders_.find(folder); it != folders_.end()) {
            entry = it->second;
            return false;
        }
        if (opening_.find(folder) == opening_.end()) break;
        answered_.wait(lock);
    }
    opening_.emplace(folder);
    return true;
}

void OpenFolders::keep(std::string_view folder, Entry entry) {
    {
        const std::lock_guard lock(mutex_);
        if (const auto it = opening_.find(folder); it != opening_.end()) opening_.erase(it);
        // A folder already known keeps its first entry, and an open handle without a budget slot
        // is never kept here.
        if (folders_.find(folder) == folders_.end() && (!entry.open || entry.open->budgeted()))
            folders_.emplace(std::string(folder), std::move(entry));
    }
    answered_.notify_all();
}

void OpenFolders::pass(std::string_view folder) {
    {
        const std::lock_guard lock(mutex_);
        if (const auto it = opening_.find(folder); it != opening_.end()) opening_.erase(it);
    }
    answered_.notify_all();
}

void OpenFolders::letGoOfOpen() {
    std::vector<std::shared_ptr<FolderHandle>> open;
    {
        const std::lock_guard lock(mutex_);
        for (auto it = folders_.begin(); it != folders_.end();) {
            if (it->second.open) {
                open.push_back(std::move(it->second.open));
                it = folders_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Closed outside the lock: a close may wait on the file system.
}

void OpenFolders::clear() {
    const std::lock_guard lock(mutex_);
    folders_.clear();
}

bool Presence::IsRefusal(int error) { return error == EACCES || error == EPERM; }

bool Presence::IsAnswerAboutName(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EACCES:
    case EPERM:
    case EINVAL:   // a name the file system cannot hold
    case EILSEQ:   // a name not valid in the file system's encoding
        return true;
    default:
        return false;
    }
}

}  // namespace tally
