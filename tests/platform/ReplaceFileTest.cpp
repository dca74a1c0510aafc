// Saving over a file keeps what the file is to its users: the name the user gave reaches
// the same file afterwards, with its other names, owner, group and mode, and a save works
// wherever the shell's ">" would. A save killed at any point leaves the old content or the
// new, or a copy of the old that the next save puts back.
#include "platform/FileReplacement.h"
#include "platform/PosixFileSystem.h"
#include "platform/RuntimeError.h"
#include "support/ChildProcess.h"
#include "support/StoppedSave.h"
#include "support/TempTree.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <new>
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
        if (name.find(".tally-") != std::string::npos) found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The folders a test points $TMPDIR and $XDG_STATE_HOME at, open to every user as /tmp
// is, and the earlier values put back at the end.
class SaveFolders {
public:
    explicit SaveFolders(TempTree& tree)
        : tmp(tree.folder("tmp")), state(tree.folder("state")) {
        ::chmod(tree.root().c_str(), 0755);
        ::chmod(tmp.c_str(), 01777);
        ::chmod(state.c_str(), 01777);
        set("TMPDIR", tmp);
        set("XDG_STATE_HOME", state);
    }
    ~SaveFolders() {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }
    SaveFolders(const SaveFolders&) = delete;
    SaveFolders& operator=(const SaveFolders&) = delete;

    const std::string tmp;
    const std::string state;

private:
    void set(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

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
    // Unprivileged children must reach the tree; temporary files and copies of old content
    // of saves that cannot be made beside their file go to folders of the test's own.
    const SaveFolders folders(tree);
    const std::string& tmp = folders.tmp;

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
        EXPECT_EQ(Leftovers(folders.state), std::vector<std::string>());
    }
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

// Lines of one letter, more than one piece of a copy (1 MiB) long, so that a file cut
// after the first piece holds the start of one content and the rest of another.
std::string LinesOf(char letter, std::size_t lines) {
    std::string text;
    const std::string line = std::string(63, letter) + "\n";
    for (std::size_t i = 0; i < lines; ++i) text += line;
    return text;
}

const std::string& OldContent() {
    static const std::string text = LinesOf('o', 48 * 1024);  // 3 MiB
    return text;
}

const std::string& NewContent() {
    static const std::string text = LinesOf('n', 40 * 1024);  // 2.5 MiB
    return text;
}

// "saved" and each notice on a line of its own, or "refused N".
std::string Save(const std::string& path, const std::string& content) {
    PosixFileSystem fs;
    try {
        auto out = fs.replaceFile(path);
        out->write(content.data(), content.size());
        out->commit();
        std::string outcome = "saved";
        for (const std::string& notice : out->notices()) outcome += "\n" + notice;
        return outcome;
    } catch (const RuntimeError& e) {
        return "refused " + std::to_string(e.number()) + ": " + e.description();
    }
}

ReplacementStage killAt;
void KillHere(ReplacementStage stage) {
    if (stage == killAt) ::raise(SIGKILL);
}

// What a file holds, for a message: one content, the other, or a mix.
std::string Kind(const std::string& content) {
    if (content == OldContent()) return "old";
    if (content == NewContent()) return "new";
    if (content == "fresh\r\n") return "fresh";
    return "mixed";
}

// SIGKILL at each point of the in-place rewrite of a file, then a new save: the file holds
// its old content or its new one, or the copy of its old content is kept, named after the
// file, beside it or in the state folder; the next save puts that back, removes every
// temporary file the kills left, says so, and saves. A temporary file a kill leaves is
// named after its file and never ends in the file's extension.
TEST(ReplaceFile, AKilledRewriteLeavesTheOldContentOrItsCopyAndTheNextSaveSetsItRight) {
    using Stage = ReplacementStage;
    const struct Case {
        const char* what;
        std::vector<Stage> kills;  ///< one killed save after another, then one that ends
        const char* kind;          ///< what the file holds after the kills
        bool putBack;              ///< the next save puts a copy of the old content back
    } cases[] = {
        {"the new content written", {Stage::ContentWritten}, "old", false},
        {"the copy of the old content half made", {Stage::BackupPartlyCopied}, "old", false},
        {"the copy made", {Stage::BackupKept}, "old", true},
        {"the file half rewritten", {Stage::FilePartlyRewritten}, "mixed", true},
        {"the file rewritten", {Stage::FileRewritten}, "new", true},
        // The first piece put back is the part the first save rewrote.
        {"the file half rewritten, then half put back by the next save",
         {Stage::FilePartlyRewritten, Stage::RestorePartlyCopied}, "old", true},
    };
    // Hard-linked, saved by root: the copy goes beside the file. Another user's file in a
    // folder the saving user may not write: the copy goes to the state folder, the new
    // content to the temporary folder.
    const struct Scene {
        const char* what;
        bool asNobody;
        const char* target;
    } scenes[] = {
        {"a hard-linked file", false, "out.txt"},
        {"a file in a folder the user may not write", true, "closed/out.txt"},
    };

    for (const Scene& scene : scenes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(scene.what) + ", killed with " + c.what);
            TempTree tree;
            const SaveFolders folders(tree);
            const std::string target = tree.file(scene.target, OldContent());
            ::chmod(target.c_str(), 0666);
            std::string second;
            if (scene.asNobody) {
                ::chmod(tree.path("closed").c_str(), 0755);
            } else {
                second = tree.path("second-name.txt");
                ASSERT_EQ(::link(target.c_str(), second.c_str()), 0);
            }
            const auto leftovers = [&] {
                std::vector<std::string> found = Leftovers(tree.root());
                return found;
            };

            for (const Stage stage : c.kills) {
                killAt = stage;
                const pid_t child = testing::StartChild(
                    [&] {
                        SetReplacementStageHook(KillHere);
                        Save(target, NewContent());
                    },
                    scene.asNobody);
                ASSERT_TRUE(testing::EndedBy(testing::WaitForChild(child), SIGKILL));
            }
            const std::string after = ContentOf(target);
            EXPECT_EQ(Kind(after), c.kind);
            if (!second.empty()) {
                EXPECT_EQ(Kind(ContentOf(second)), c.kind);
            }
            // Whatever the file holds, its old content is whole somewhere, under a name
            // that tells whose it is.
            std::string copy;
            std::vector<std::string> temporaries;
            for (const std::string& left : leftovers()) {
                const std::string name = std::filesystem::path(left).filename().string();
                EXPECT_NE(name.find("out.txt"), std::string::npos) << left;
                EXPECT_FALSE(name.ends_with(".txt")) << left;
                if (name.ends_with(".tally-backup")) copy = ContentOf(left);
                if (name.find(".tally-save-") != std::string::npos) temporaries.push_back(left);
            }
            EXPECT_FALSE(temporaries.empty());
            if (c.kind != std::string("old")) {
                EXPECT_EQ(Kind(copy), "old");
            }

            const auto save = [&] {
                const auto body = [&] { return Save(target, "fresh\r\n"); };
                if (!scene.asNobody) return body();
                return testing::RunUnprivileged(body).value_or("child failed");
            };
            const std::string outcome = save();
            ASSERT_EQ(outcome.substr(0, outcome.find('\n')), "saved") << outcome;
            for (const std::string& temporary : temporaries) {
                EXPECT_NE(outcome.find("A save that was stopped before it was done left " +
                                       temporary + "; it was removed"),
                          std::string::npos)
                    << outcome;
            }
            EXPECT_EQ(outcome.find("A save of " + target + " was stopped half-way; the earlier "
                                   "content it kept in ") != std::string::npos &&
                          outcome.find(" was put back before saving") != std::string::npos,
                      c.putBack)
                << outcome;
            EXPECT_EQ(Kind(ContentOf(target)), "fresh");
            if (!second.empty()) {
                EXPECT_EQ(Kind(ContentOf(second)), "fresh");
            }
            EXPECT_EQ(leftovers(), std::vector<std::string>());
        }
    }
}

unsigned throwAt = 0;  // bits of the stages at which the rewrite fails
void ThrowHere(ReplacementStage stage) {
    if (throwAt & (1u << static_cast<unsigned>(stage))) throw std::bad_alloc();
}

// A rewrite that fails with an exception of any kind, running out of memory included,
// puts the old content back; where putting it back fails too, the copy stays and the
// failure names it, for the user and for the next save.
TEST(ReplaceFile, ARewriteStoppedByAnyExceptionPutsTheOldContentBackOrNamesItsCopy) {
    using Stage = ReplacementStage;
    const auto bit = [](Stage stage) { return 1u << static_cast<unsigned>(stage); };
    const struct Case {
        const char* what;
        unsigned failAt;
        const char* outcome;
        const char* kind;  ///< what the file holds after the failed save (the first piece put
                           ///< back is the part rewritten)
        bool copyKept;
    } cases[] = {
        {"the rewrite runs out of memory", bit(Stage::FilePartlyRewritten), "out of memory",
         "old", false},
        {"putting the old content back runs out of memory too",
         bit(Stage::FilePartlyRewritten) | bit(Stage::RestorePartlyCopied),
         "refused 7: Out of memory; the earlier content is kept in ", "old", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempTree tree;
        const SaveFolders folders(tree);
        const std::string target = tree.file("out.txt", OldContent());
        ASSERT_EQ(::link(target.c_str(), tree.path("second-name.txt").c_str()), 0);

        throwAt = c.failAt;
        SetReplacementStageHook(ThrowHere);
        std::string outcome;
        try {
            outcome = Save(target, NewContent());
        } catch (const std::bad_alloc&) {
            outcome = "out of memory";
        }
        SetReplacementStageHook(nullptr);
        const std::string copy = target + ".tally-backup";
        const std::string record = tree.path(".out.txt.tally-backup-record");
        EXPECT_EQ(outcome.substr(0, std::string(c.outcome).size()), c.outcome);
        EXPECT_EQ(Kind(ContentOf(target)), c.kind);
        EXPECT_EQ(Kind(tree.read("second-name.txt")), c.kind);
        if (c.copyKept) {
            EXPECT_EQ(outcome.substr(std::string(c.outcome).size()), copy);
            EXPECT_EQ(Kind(ContentOf(copy)), "old");
        }
        const std::vector<std::string> left =
            c.copyKept ? std::vector<std::string>{record, copy} : std::vector<std::string>();
        EXPECT_EQ(Leftovers(tree.root()), left);

        const std::string next = Save(target, "fresh\r\n");
        EXPECT_EQ(next.find("was put back before saving") != std::string::npos, c.copyKept)
            << next;
        EXPECT_EQ(Kind(tree.read("second-name.txt")), "fresh");
        EXPECT_EQ(Leftovers(tree.root()), std::vector<std::string>());
    }
}

// Where neither the file's folder nor the state folder takes a copy of the old content, a
// rewrite in place is refused before the file is touched, rather than risk it.
TEST(ReplaceFile, ARewriteWithNowhereToKeepTheOldContentIsRefused) {
    TempTree tree;
    const SaveFolders folders(tree);
    const std::string target = tree.file("closed/out.txt", "old");
    ::chmod(target.c_str(), 0666);
    ::chmod(tree.path("closed").c_str(), 0755);
    ::chmod(folders.state.c_str(), 0755);  // the user's state folder, not the user's to write
    const std::string outcome = testing::RunUnprivileged([&] {
                                    return Save(target, "fresh\r\n");
                                }).value_or("child failed");
    EXPECT_EQ(outcome.substr(0, outcome.find(':', 12)), "refused 70: Permission denied") << outcome;
    EXPECT_NE(outcome.find("no folder takes a copy of the file's earlier content"),
              std::string::npos)
        << outcome;
    EXPECT_EQ(tree.read("closed/out.txt"), "old");
    EXPECT_EQ(Leftovers(tree.root()), std::vector<std::string>());
}

// What stands at a name as it is now: its kind and content, for what must be left alone.
std::string WhatIsAt(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return "nothing";
    if (S_ISLNK(st.st_mode)) return "link to " + std::filesystem::read_symlink(path).string();
    if (S_ISDIR(st.st_mode)) return "folder of " + std::to_string(testing::FolderNames(path).size());
    return "file of " + std::to_string(st.st_uid) + ": " + ContentOf(path);
}

// A file named like the program's copies but made by someone else is theirs: a save leaves
// it as it is, never puts it back or removes it, keeps its own copy under another name
// beside the file or in the state folder and says where; a save of the file that is
// stopped half-way is then set right from that copy, the user's file still left alone.
TEST(ReplaceFile, AFileNamedLikeTheProgramsCopyButNotMadeByItIsLeftAlone) {
    const struct Case {
        const char* what;
        const char* name;  ///< what the user made, beside out.txt
        std::function<void(TempTree&, const std::string&)> make;
        const char* keptIn;  ///< where the save keeps its copy: "beside" or "state"
    } cases[] = {
        {"a file of the user's", "out.txt.tally-backup",
         [](TempTree& t, const std::string& name) { t.file(name, "mine\n"); }, "beside"},
        {"a link to a file of the user's", "out.txt.tally-backup",
         [](TempTree& t, const std::string& name) {
             t.file("mine.txt", "mine\n");
             t.symlink(name, t.path("mine.txt"));
         },
         "beside"},
        {"a folder", "out.txt.tally-backup",
         [](TempTree& t, const std::string& name) { t.file(name + "/inside", "mine\n"); },
         "beside"},
        {"another user's file", "out.txt.tally-backup",
         [](TempTree& t, const std::string& name) {
             t.file(name, "theirs\n");
             Chown(t.path(name), kNobody);
         },
         "beside"},
        // The record a save writes with its copy, which makes the copy the program's.
        {"a file named like the program's record", ".out.txt.tally-backup-record",
         [](TempTree& t, const std::string& name) { t.file(name, "mine\n"); }, "state"},
        {"a record the user wrote that names the file itself as its copy",
         ".out.txt.tally-backup-record",
         [](TempTree& t, const std::string& name) {
             struct stat st;
             ASSERT_EQ(::stat(t.path("out.txt").c_str(), &st), 0);
             const std::string id = std::to_string(st.st_dev) + " " + std::to_string(st.st_ino);
             t.file(name, "lorvane-tally-desk backup 1\nfile " + id + "\ncopy " + id + " " +
                              std::to_string(st.st_size) + " 0000000000000000\nname out.txt");
         },
         "state"},
    };
    // Saved by rename (its only name) and rewritten in place (hard-linked).
    for (const bool hardLinked : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (hardLinked ? ", hard-linked" : ", its only name"));
            TempTree tree;
            const SaveFolders folders(tree);
            const std::string target = tree.file("out.txt", OldContent());
            if (hardLinked) {
                ASSERT_EQ(::link(target.c_str(), tree.path("second-name.txt").c_str()), 0);
            }
            c.make(tree, c.name);
            std::vector<std::string> users;
            for (const std::string& name : {std::string("out.txt.tally-backup"),
                                            std::string(".out.txt.tally-backup-record")})
                users.push_back(WhatIsAt(tree.path(name)));
            const auto untouched = [&] {
                std::vector<std::string> now;
                for (const std::string& name : {std::string("out.txt.tally-backup"),
                                                std::string(".out.txt.tally-backup-record")})
                    now.push_back(WhatIsAt(tree.path(name)));
                EXPECT_EQ(now, users);
                EXPECT_EQ(ContentOf(tree.path("mine.txt")),
                          std::filesystem::exists(tree.path("mine.txt")) ? "mine\n" : "(nothing)");
            };

            const std::string outcome = Save(target, NewContent());
            ASSERT_EQ(outcome.substr(0, outcome.find('\n')), "saved") << outcome;
            EXPECT_EQ(Kind(ContentOf(target)), "new");
            untouched();
            if (!hardLinked) {
                EXPECT_EQ(outcome, "saved");
                continue;
            }
            const std::string keptIn = c.keptIn == std::string("beside")
                                           ? target + ".tally-backup-"
                                           : folders.state + "/lorvane-tally-desk/backups/out.txt.";
            EXPECT_EQ(outcome, "saved\n" + tree.path(c.name) +
                                   " is not this program's, so it was left as it is; while " +
                                   target + " was rewritten, its earlier content was kept in " +
                                   outcome.substr(outcome.rfind(' ') + 1));
            EXPECT_EQ(outcome.substr(outcome.rfind(' ') + 1, keptIn.size()), keptIn) << outcome;
            EXPECT_EQ(Kind(ContentOf(tree.path("second-name.txt"))), "new");

            // Stopped with the file rewritten: the copy kept under the other name goes back.
            ASSERT_TRUE(testing::StopASave(target, "fresh\r\n"));
            EXPECT_EQ(Kind(ContentOf(target)), "fresh");
            const std::string next = Save(target, OldContent());
            EXPECT_NE(next.find("A save of " + target + " was stopped half-way; the earlier "
                                "content it kept in " + keptIn),
                      std::string::npos)
                << next;
            EXPECT_NE(next.find(" was put back before saving"), std::string::npos) << next;
            EXPECT_EQ(Kind(ContentOf(tree.path("second-name.txt"))), "old");
            untouched();
            for (const std::string& left : Leftovers(tree.root()))
                EXPECT_TRUE(std::filesystem::path(left).filename() == c.name ||
                            left.starts_with(tree.path(c.name) + "/") ||
                            left == tree.path("out.txt.tally-backup"))
                    << left;
            EXPECT_EQ(Leftovers(folders.state), std::vector<std::string>());
            EXPECT_EQ(Leftovers(folders.tmp), std::vector<std::string>());
        }
    }
}

// A copy that is no longer what its record says (the user changed it, or put another file
// in its place) is the user's from then on: the next save leaves it, drops the record, and
// says so where the copy was changed.
TEST(ReplaceFile, ACopyThatNoLongerMatchesItsRecordIsLeftAlone) {
    const struct Case {
        const char* what;
        std::function<void(const std::string& copy)> change;
        bool told;  ///< the save says the copy was changed
    } cases[] = {
        {"a line added to the copy",
         [](const std::string& copy) { std::ofstream(copy, std::ios::app) << "mine\n"; },
         true},
        {"the copy replaced by another file of the same content",
         [](const std::string& copy) {
             std::filesystem::copy_file(copy, copy + ".new");
             std::filesystem::rename(copy + ".new", copy);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempTree tree;
        const SaveFolders folders(tree);
        const std::string target = tree.file("out.txt", OldContent());
        ASSERT_EQ(::link(target.c_str(), tree.path("second-name.txt").c_str()), 0);
        ASSERT_TRUE(testing::StopASave(target, NewContent()));
        const std::string copy = target + ".tally-backup";
        c.change(copy);
        const std::string changed = ContentOf(copy);

        const std::string outcome = Save(target, "fresh\r\n");
        ASSERT_EQ(outcome.substr(0, outcome.find('\n')), "saved") << outcome;
        EXPECT_EQ(outcome.find("was put back"), std::string::npos) << outcome;
        EXPECT_EQ(outcome.find(copy + " was changed since a save of " + target) !=
                      std::string::npos,
                  c.told)
            << outcome;
        EXPECT_EQ(Kind(ContentOf(tree.path("second-name.txt"))), "fresh");
        EXPECT_TRUE(ContentOf(copy) == changed);
        // Its own copy went under another name meanwhile, and is gone again.
        EXPECT_EQ(Leftovers(tree.root()), std::vector<std::string>{copy});
    }
}

int toParent = -1;
int fromParent = -1;

// A save under way, the temporary file of another that was killed, and a third save of the
// same name: the third removes the killed save's file and says so, and leaves the living
// save's, which then saves as usual. New content goes beside the file, or to the
// temporary folder where the file's folder takes none.
TEST(ReplaceFile, TheNextSaveRemovesOnlyAKilledSavesTemporaryFile) {
    const struct Scene {
        const char* what;
        const char* target;
        bool asNobody;
        bool inTemporaryFolder;
    } scenes[] = {
        {"a file saved by rename", "out.txt", false, false},
        {"a file rewritten in place", "closed/out.txt", true, true},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.what);
        TempTree tree;
        const SaveFolders folders(tree);
        const std::string target = tree.file(scene.target, "old");
        ::chmod(target.c_str(), 0666);
        if (scene.asNobody) ::chmod(tree.path("closed").c_str(), 0755);
        const std::string where = scene.inTemporaryFolder ? folders.tmp : tree.root();
        const auto temporaries = [&] {
            std::vector<std::string> found;
            for (const std::string& left : Leftovers(where))
                if (left.find(".out.txt.tally-save-") != std::string::npos) found.push_back(left);
            return found;
        };

        int up[2], down[2];
        ASSERT_EQ(::pipe(up), 0);
        ASSERT_EQ(::pipe(down), 0);
        toParent = up[1];
        fromParent = down[0];
        const pid_t living = testing::StartChild(
            [&] {
                PosixFileSystem fs;
                auto out = fs.replaceFile(target);
                out->write("living\n", 7);
                char go = 1;
                if (::write(toParent, &go, 1) != 1 || ::read(fromParent, &go, 1) != 1) ::_exit(5);
                out->commit();
            },
            scene.asNobody);
        ::close(up[1]);
        ::close(down[0]);
        char ready = 0;
        ASSERT_EQ(::read(up[0], &ready, 1), 1);
        const std::vector<std::string> living_files = temporaries();
        ASSERT_EQ(living_files.size(), 1u);

        const pid_t killed = testing::StartChild(
            [&] {
                PosixFileSystem fs;
                auto out = fs.replaceFile(target);
                out->write("killed\n", 7);
                ::raise(SIGKILL);
            },
            scene.asNobody);
        ASSERT_TRUE(testing::EndedBy(testing::WaitForChild(killed), SIGKILL));
        std::vector<std::string> killedFiles;
        for (const std::string& file : temporaries())
            if (file != living_files[0]) killedFiles.push_back(file);
        ASSERT_EQ(killedFiles.size(), 1u);

        const auto third = [&] { return Save(target, "third\n"); };
        const std::string outcome =
            scene.asNobody ? testing::RunUnprivileged(third).value_or("child failed") : third();
        EXPECT_EQ(outcome, "saved\nA save that was stopped before it was done left " +
                               killedFiles[0] + "; it was removed");
        EXPECT_EQ(temporaries(), living_files);
        EXPECT_EQ(ContentOf(target), "third\n");

        const char go = 1;
        ASSERT_EQ(::write(down[1], &go, 1), 1);
        EXPECT_EQ(testing::WaitForChild(living), 0);
        ::close(up[0]);
        ::close(down[1]);
        EXPECT_EQ(ContentOf(target), "living\n");
        EXPECT_EQ(Leftovers(tree.root()), std::vector<std::string>());
    }
}

// Two saves of one name under way in one program (the window saves while it yields): the
// second never takes the first's temporary file for a killed save's.
TEST(ReplaceFile, ASaveLeavesTheTemporaryFileOfAnotherSaveOfTheSameProgram) {
    TempTree tree;
    const SaveFolders folders(tree);
    const std::string target = tree.file("out.txt", "old");
    PosixFileSystem fs;
    auto first = fs.replaceFile(target);
    first->write("first\n", 6);
    EXPECT_EQ(Save(target, "second\n"), "saved");
    EXPECT_EQ(ContentOf(target), "second\n");
    first->commit();
    EXPECT_TRUE(first->notices().empty());
    EXPECT_EQ(ContentOf(target), "first\n");
    EXPECT_EQ(Leftovers(tree.root()), std::vector<std::string>());
}

}  // namespace
}  // namespace tally

namespace tally {
namespace {

// A file rewritten in place is not held open while its new content is written: at commit
// the name must still reach the same file. One put in its place meanwhile is left as it is,
// and so is the file the save began with.
TEST(ReplaceFile, ARewriteWhoseNameNowReachesAnotherFileIsRefusedAndTouchesNeither) {
    TempTree tree;
    const std::string target = tree.file("out.txt", "old");
    ASSERT_EQ(::link(target.c_str(), tree.path("other-name").c_str()), 0);  // rewritten in place
    PosixFileSystem fs;
    auto out = fs.replaceFile(target);
    out->write("new\r\n", 5);
    ASSERT_EQ(::rename(target.c_str(), tree.path("moved").c_str()), 0);
    tree.file("out.txt", "someone else's");
    try {
        out->commit();
        ADD_FAILURE() << "committed over another file";
    } catch (const RuntimeError& e) {
        EXPECT_NE(std::string(e.what()).find("changed while it was being saved"), std::string::npos) << e.what();
    }
    out.reset();
    EXPECT_EQ(tree.read("out.txt"), "someone else's");
    EXPECT_EQ(tree.read("other-name"), "old");
    EXPECT_EQ(tree.read("moved"), "old");
}

}  // namespace
}  // namespace tally
