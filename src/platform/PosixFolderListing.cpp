// PosixFileSystem::listFolder: a folder's entries straight from getdents64(), and the files
// of a file intake probed relative to the folder.
#include "platform/PosixFileSystem.h"

#include "platform/DescriptorBudget.h"
#include "platform/FolderHandle.h"
#include "platform/PathText.h"
#include "platform/PosixVolume.h"
#include "platform/RuntimeError.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace tally {
namespace {

bool nameIsHidden(const std::string& name) { return name.size() > 1 && name[0] == '.' && name != ".."; }

// Opens the folder for listing. Out of descriptors, fewer folders are kept from here on
// (those kept are let go as the questions about their folders end), and the failure
// stands and is reported, never taken for an empty folder: nothing sleeps or spins for a
// descriptor to come free, as the window's thread may be the one asking.
int OpenForListing(SystemCalls& calls, int at, const char* name, int flags) {
    const int fd = Uninterrupted([&] { return calls.open(at, name, flags); });
    if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
        const int error = errno;
        DescriptorBudget::shared().exhausted();
        errno = error;
    }
    return fd;
}

// The entries of the open folder. Entries whose type the listing leaves open, and links,
// are asked about relative to the folder; one the file system could not tell about keeps
// its error, and the others are answered all the same. Without `withFiles` the entries
// that are no folder are left out as soon as the listing says so: a walk for folders holds
// none of a large folder's files. Raises when the folder itself cannot be read.
std::vector<FolderEntry> ReadEntries(SystemCalls& calls, int fd, bool withFiles) {
    alignas(dirent64) char buffer[32768];
    std::vector<FolderEntry> entries;
    std::vector<unsigned char> types;
    for (;;) {
        const long got = Uninterrupted([&] { return calls.readEntries(fd, buffer, sizeof buffer); });
        if (got == 0) break;
        if (got < 0) throw systemError(errno);
        for (long offset = 0; offset < got;) {
            const auto* d = reinterpret_cast<const dirent64*>(buffer + offset);
            offset += d->d_reclen;
            const char* name = d->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            if (!withFiles && d->d_type != DT_DIR && d->d_type != DT_LNK && d->d_type != DT_UNKNOWN) continue;
            entries.push_back(FolderEntry{name, d->d_type == DT_DIR, d->d_type == DT_LNK, 0});
            types.push_back(d->d_type);
        }
    }
    std::vector<std::size_t> asked;
    for (std::size_t k = 0; k < entries.size(); ++k)
        if (types[k] == DT_UNKNOWN || types[k] == DT_LNK) asked.push_back(k);
    // An entry gone since the listing, or a link that leads nowhere, is no folder.
    AskEach(calls, fd, asked.size(), [&](std::size_t i) {
        FolderEntry& entry = entries[asked[i]];
        const auto failed = [&] {
            if (!Presence::IsAnswerAboutName(errno)) entry.error = errno;
        };
        if (types[asked[i]] == DT_UNKNOWN) {
            struct stat lst;
            if (Uninterrupted([&] { return calls.stat(fd, entry.name.c_str(), lst, AT_SYMLINK_NOFOLLOW); }) == 0) {
                entry.isLink = S_ISLNK(lst.st_mode);
                entry.isDirectory = S_ISDIR(lst.st_mode);
            } else {
                failed();
            }
        }
        if (entry.isLink && entry.error == 0) {
            // "NAME/" resolves only to a folder: the lookup alone says whether the link
            // leads to one.
            const std::string withSlash = entry.name + '/';
            if (Uninterrupted([&] { return calls.access(fd, withSlash.c_str()); }) == 0) entry.isDirectory = true;
            else failed();
        }
    });
    if (!withFiles && !asked.empty())
        std::erase_if(entries, [](const FolderEntry& entry) { return !entry.isDirectory && entry.error == 0; });
    return entries;
}

// The files of the listing that a file intake takes: each entry that is no folder is
// opened as the probe opens a file (O_PATH: without reading, so a FIFO or a device never
// blocks; links followed) and asked what it is. One the file system refuses or no longer
// has is no file; one it could not tell about is kept apart with its error. A path too long
// for the system cannot be opened by its path, so it is no file here either.
void ProbeFiles(SystemCalls& calls, int fd, std::size_t baseSize, int skipAttributes, FolderListing& listing) {
    enum class Outcome : unsigned char { Skip, Take, Unanswered, Skipped, TooLong, Gone };
    struct Probe {
        Outcome outcome = Outcome::Skip;
        int error = 0;
    };
    const std::vector<FolderEntry>& entries = listing.entries;
    std::vector<Probe> probes(entries.size());
    std::vector<std::size_t> asked;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const FolderEntry& entry = entries[k];
        if (entry.isDirectory || entry.error != 0) continue;
        if (baseSize + entry.name.size() >= PATH_MAX) {
            probes[k].outcome = Outcome::TooLong;
            continue;
        }
        asked.push_back(k);
    }
    AskEach(calls, fd, asked.size(), [&](std::size_t i) {
        const FolderEntry& entry = entries[asked[i]];
        Probe& probe = probes[asked[i]];
        const auto failed = [&] {
            if (!Presence::IsAnswerAboutName(errno)) probe = {Outcome::Unanswered, errno};
            else if (errno == ENOENT) probe.outcome = Outcome::Gone;
        };
        const FolderHandle file(calls, Uninterrupted([&] { return calls.open(fd, entry.name.c_str(), O_PATH); }),
                                false);
        struct stat st;
        if (!file.isOpen()) {
            // Out of descriptors, the same lookup is asked without one: links followed, as
            // the open follows them.
            if (errno != EMFILE && errno != ENFILE) return failed();
            DescriptorBudget::shared().exhausted();
            if (Uninterrupted([&] { return calls.stat(fd, entry.name.c_str(), st, 0); }) != 0) return failed();
        } else if (Uninterrupted([&] { return calls.stat(file.fd(), "", st, AT_EMPTY_PATH); }) != 0) {
            return failed();
        }
        if (S_ISDIR(st.st_mode)) return;  // a folder by now, or a link to one
        int value = attr::Archive | (entry.isLink ? attr::ReparsePoint : 0) | (nameIsHidden(entry.name) ? attr::Hidden : 0);
        if (!(st.st_mode & S_IWUSR)) value |= attr::ReadOnly;
        probe.outcome = value != skipAttributes ? Outcome::Take : Outcome::Skipped;
    });
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (probes[k].outcome == Outcome::Take) listing.files.push_back(entries[k].name);
        else if (probes[k].outcome == Outcome::Unanswered)
            listing.unansweredFiles.push_back({entries[k].name, probes[k].error});
        else if (probes[k].outcome == Outcome::Skipped) listing.skippedFiles.push_back(entries[k].name);
        else if (probes[k].outcome == Outcome::TooLong) listing.tooLongFiles.push_back(entries[k].name);
        else if (probes[k].outcome == Outcome::Gone) listing.goneFiles.push_back(entries[k].name);
    }
}

}  // namespace

FolderListing PosixFileSystem::listFolder(const ListingRequest& request) {
    SystemCalls& calls = systemCalls();
    const bool relative = request.parent && request.parent->isOpen() && !HasNul(request.name);
    if (!relative && HasNul(request.path)) throw systemError(ENOENT);
    const int at = relative ? request.parent->fd() : base();
    // A descent opens the very entry the listing found: "name/" would follow a link.
    const std::string name = relative ? request.name
                                      : request.descent ? WithoutTrailingSeparators(request.path) : request.path;
    // O_NONBLOCK, as opendir() has it, in case the path has become a FIFO since it was
    // asked about.
    const int flags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | (request.descent ? O_NOFOLLOW : 0);
    FolderListing listing;
    const bool keptSlot = request.keepOpen && DescriptorBudget::shared().tryKeep();
    FolderHandle folder(calls, OpenForListing(calls, at, name.c_str(), flags), keptSlot);
    if (!folder.isOpen()) {
        const int failure = errno;
        folder.reset();
        struct stat st;
        // A descent that meets a link where the folder was: the link it is now, never
        // entered.
        if (request.descent && (failure == ELOOP || failure == ENOTDIR) &&
            Uninterrupted([&] { return calls.stat(at, name.c_str(), st, AT_SYMLINK_NOFOLLOW); }) == 0 &&
            S_ISLNK(st.st_mode)) {
            if (Uninterrupted([&] { return calls.stat(at, name.c_str(), st, 0); }) != 0) throw systemError(errno);
            if (!S_ISDIR(st.st_mode)) throw systemError(ENOTDIR);
            listing.isLink = true;
            return listing;
        }
        if (failure == EMFILE || failure == ENFILE) {
            const RuntimeError error = systemError(failure);
            throw OutOfDescriptors(error.number(), error.description());
        }
        throw systemError(failure);
    }
    listing.entries = ReadEntries(calls, folder.fd(), request.withFiles);
    if (request.withFiles) {
        const std::size_t baseSize = request.path.size() + (request.path.empty() || request.path.back() != '/');
        ProbeFiles(calls, folder.fd(), baseSize, request.skipAttributes, listing);
    }
    if (request.keepOpen && folder.budgeted()) listing.open = std::make_shared<FolderHandle>(std::move(folder));
    return listing;
}

}  // namespace tally
