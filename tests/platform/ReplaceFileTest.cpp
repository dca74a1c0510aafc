// Saving over a file keeps what the file is to its users: the name the user gave reaches
// the same file afterwards, with its other names, owner, group and mode, and a save works
// wherever the shell's ">" would.
#include "platform/FileSystem.h"
#include "platform/RuntimeError.h"
#include "support/TempTree.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tally {
namespace {

using testing::TempTree;

constexpr uid_t kNobody = 65534;

bool ProtectedSymlinksOn() {
    std::ifstream setting("/proc/sys/fs/protected_symlinks");
    int value = 0;
    return setting >> value && value == 1;
}

// "saved", or "refused" with the error's number: what the test compares.
std::string SaveNewContent(const std::string& path, bool commit) {
    PosixFileSystem fs;
    try {
        auto out = fs.replaceFile(path);
        out->write("new\r\n", 5);
        if (!commit) return "abandoned";
        out->commit();
        return "saved";
    } catch (const RuntimeError& e) {
        return "refused " + std::to_string(e.number());
    }
}

// Every name below `folder` that a save left behind.
std::vector<std::string> Leftovers(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".tally-", 0) == 0) found.push_back(entry.path().string());
    }
    return found;
}

std::string ContentOf(const std::string& path) {
    return std::filesystem::exists(path) ? testing::ReadWholeFile(path) : "(nothing)";
}

struct Identity {
    bool isLink = false;
    bool exists = false;
    ino_t inode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    nlink_t links = 0;
    bool operator==(const Identity&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Identity& id) {
        return out << (id.isLink ? "link to " : "") << (id.exists ? "" : "nothing ") << "inode "
                   << id.inode << " owner " << id.uid << ':' << id.gid << " mode " << std::oct
                   << id.mode << std::dec << " links " << id.links;
    }
};

// What the name is (a link or not) and what it reaches, links followed by the kernel.
Identity IdentityOf(const std::string& path) {
    Identity id;
    struct stat st;
    id.isLink = ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    if (::stat(path.c_str(), &st) == 0) {
        id.exists = true;
        id.inode = st.st_ino;
        id.uid = st.st_uid;
        id.gid = st.st_gid;
        id.mode = st.st_mode;
        id.links = st.st_nlink;
    }
    return id;
}

void Chown(const std::string& path, uid_t uid) {
    ASSERT_EQ(::lchown(path.c_str(), uid, uid), 0) << path;
}

TEST(ReplaceFile, KeepsWhatTheFileIsToItsUsers) {
    TempTree tree;
    // Unprivileged children must reach the tree; temporary files of saves that cannot be
    // made beside their file go to a folder of the test's own.
    ::chmod(tree.root().c_str(), 0755);
    const std::string tmp = tree.folder("tmp");
    ::chmod(tmp.c_str(), 01777);
    const char* oldTmp = std::getenv("TMPDIR");
    const std::optional<std::string> savedTmp =
        oldTmp ? std::optional<std::string>(oldTmp) : std::nullopt;
    ::setenv("TMPDIR", tmp.c_str(), 1);

    const struct Case {
        const char* what;
        const char* target;
        std::function<void(TempTree&)> scene;
        bool asNobody;
        const char* outcome;
        // Names whose content the save must set ("new\r\n") or leave ("old").
        std::vector<std::pair<const char*, const char*>> contents;
        bool needsProtectedSymlinks = false;
    } cases[] = {
        {"a writable file in a folder the user may not write", "closed/out.txt",
         [](TempTree& t) {
             t.file("closed/out.txt", "old");
             ::chmod(t.path("closed/out.txt").c_str(), 0666);
             ::chmod(t.path("closed").c_str(), 0755);
         },
         true, "saved", {{"closed/out.txt", "new\r\n"}}},
        // Rewriting it in place needs a copy of the old content first.
        {"a file the user may write but not read, in a folder the user may not write",
         "closed/out.txt",
         [](TempTree& t) {
             t.file("closed/out.txt", "old");
             ::chmod(t.path("closed/out.txt").c_str(), 0222);
             ::chmod(t.path("closed").c_str(), 0755);
         },
         true, "refused 70", {{"closed/out.txt", "old"}}},
        {"a file with another hard link", "out.txt",
         [](TempTree& t) {
             t.file("out.txt", "old");
             ASSERT_EQ(::link(t.path("out.txt").c_str(), t.path("second-name.txt").c_str()), 0);
         },
         false, "saved", {{"out.txt", "new\r\n"}, {"second-name.txt", "new\r\n"}}},
        {"another user's file, saved by root", "out.txt",
         [](TempTree& t) {
             t.file("out.txt", "old");
             Chown(t.path("out.txt"), kNobody);
             ::chmod(t.path("out.txt").c_str(), 0640);
         },
         false, "saved", {{"out.txt", "new\r\n"}}},
        {"another user's file in a folder everyone may write", "open/out.txt",
         [](TempTree& t) {
             t.file("open/out.txt", "old");
             ::chmod(t.path("open/out.txt").c_str(), 0666);
             ::chmod(t.path("open").c_str(), 0777);
         },
         true, "saved", {{"open/out.txt", "new\r\n"}}},
        {"a link planted by another user in a shared sticky folder", "sticky/out.txt",
         [](TempTree& t) {
             t.file("victim.txt", "old");
             t.symlink("sticky/out.txt", t.path("victim.txt"));
             ::chmod(t.path("sticky").c_str(), 01777);
             Chown(t.path("sticky/out.txt"), kNobody);
         },
         false, "refused 70", {{"victim.txt", "old"}}, true},
        {"a dangling link", "out.txt",
         [](TempTree& t) { t.symlink("out.txt", "made.txt"); },
         false, "saved", {{"made.txt", "new\r\n"}}},
        {"a link to a file in another folder", "out.txt",
         [](TempTree& t) {
             t.file("elsewhere/real.txt", "old");
             t.symlink("out.txt", "elsewhere/real.txt");
         },
         false, "saved", {{"elsewhere/real.txt", "new\r\n"}}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsProtectedSymlinks && !ProtectedSymlinksOn()) {
            std::cout << "[ SKIPPED  ] \"" << c.what
                      << "\": fs.protected_symlinks is not 1 on this machine\n";
            continue;
        }
        TempTree scene;
        ::chmod(scene.root().c_str(), 0755);
        c.scene(scene);
        const std::string target = scene.path(c.target);
        const Identity before = IdentityOf(target);
        auto save = [&](bool commit) -> std::string {
            if (!c.asNobody) return SaveNewContent(target, commit);
            return testing::RunUnprivileged([&] { return SaveNewContent(target, commit); })
                .value_or("child failed");
        };

        // A save given up half-way leaves everything as it was.
        std::vector<std::string> contentsBefore;
        for (const auto& [name, content] : c.contents)
            contentsBefore.push_back(ContentOf(scene.path(name)));
        save(false);
        for (std::size_t i = 0; i < c.contents.size(); ++i) {
            const char* name = c.contents[i].first;
            EXPECT_EQ(ContentOf(scene.path(name)), contentsBefore[i]) << name;
        }
        EXPECT_EQ(IdentityOf(target), before);
        EXPECT_EQ(Leftovers(scene.root()), std::vector<std::string>());

        EXPECT_EQ(save(true), c.outcome);
        for (const auto& [name, content] : c.contents)
            EXPECT_EQ(ContentOf(scene.path(name)), content) << name;
        const Identity after = IdentityOf(target);
        EXPECT_EQ(after.isLink, before.isLink);
        if (before.exists) {
            EXPECT_EQ(after, before);
        }
        EXPECT_EQ(Leftovers(scene.root()), std::vector<std::string>());
        EXPECT_EQ(Leftovers(tmp), std::vector<std::string>());
    }

    if (savedTmp) ::setenv("TMPDIR", savedTmp->c_str(), 1);
    else ::unsetenv("TMPDIR");
}

// A file rewritten in place that cannot take its new content (here: the process may not
// make files that large) gets its old content back.
TEST(ReplaceFile, ARewriteThatFailsPutsTheOldContentBack) {
    TempTree tree;
    ::chmod(tree.root().c_str(), 0777);
    const std::string old(500, 'o');
    const std::string target = tree.file("out.txt", old);
    ::chmod(target.c_str(), 0666);
    ASSERT_EQ(::link(target.c_str(), tree.path("second-name.txt").c_str()), 0);

    const std::optional<std::string> outcome = testing::RunUnprivileged([&] {
        PosixFileSystem fs;
        try {
            auto out = fs.replaceFile(target);
            const std::string fresh(3000, 'n');
            out->write(fresh.data(), fresh.size());
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{1000, 1000};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            out->commit();
            return std::string("saved");
        } catch (const RuntimeError& e) {
            return "refused " + std::to_string(e.number());
        }
    });
    EXPECT_EQ(outcome, "refused 75");
    EXPECT_EQ(tree.read("out.txt"), old);
    EXPECT_EQ(tree.read("second-name.txt"), old);
    EXPECT_EQ(Leftovers(tree.root()), std::vector<std::string>());
}

}  // namespace
}  // namespace tally
