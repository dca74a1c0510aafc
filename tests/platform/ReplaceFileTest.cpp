// Saving over a file keeps what the file is to its users: the name the user gave reaches
// the same file afterwards, with its other names, owner, group and mode, and a save works
// wherever the shell's ">" would. A save killed at any point leaves the old content or the
// new, or a copy of the old that the next save puts back.
#include "platform/FileReplacement.h"
#include "platform/PosixFileSystem.h"
#include "platform/RuntimeError.h"
#include "support/ChildProcess.h"
#include "support/TempTree.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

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
// file, beside it or in the state folder; the next save puts that back or removes it, says
// so, and saves. A temporary file a kill leaves is named after its file and never ends in
// the file's extension.
TEST(ReplaceFile, AKilledRewriteLeavesTheOldContentOrItsCopyAndTheNextSaveSetsItRight) {
    using Stage = ReplacementStage;
    const struct Case {
        const char* what;
        std::vector<Stage> kills;  ///< one killed save after another, then one that ends
        const char* kind;          ///< what the file holds after the kills
        const char* notice;        ///< what the next save says of it, "" nothing
    } cases[] = {
        {"the new content written", {Stage::ContentWritten}, "old", ""},
        {"the copy of the old content half made", {Stage::BackupPartlyCopied}, "old",
         "its unfinished copy"},
        {"the copy made", {Stage::BackupKept}, "old", "was put back before saving"},
        {"the file half rewritten", {Stage::FilePartlyRewritten}, "mixed",
         "was put back before saving"},
        {"the file rewritten", {Stage::FileRewritten}, "new", "was put back before saving"},
        // The first piece put back is the part the first save rewrote.
        {"the file half rewritten, then half put back by the next save",
         {Stage::FilePartlyRewritten, Stage::RestorePartlyCopied}, "old",
         "was put back before saving"},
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
            for (const std::string& left : leftovers()) {
                const std::string name = std::filesystem::path(left).filename().string();
                EXPECT_NE(name.find("out.txt"), std::string::npos) << left;
                EXPECT_FALSE(name.ends_with(".txt")) << left;
                if (name.ends_with(".tally-backup")) copy = ContentOf(left);
            }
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
            if (*c.notice) {
                EXPECT_NE(outcome.find(c.notice), std::string::npos) << outcome;
                EXPECT_NE(outcome.find("A save of " + target), std::string::npos) << outcome;
            } else {
                EXPECT_EQ(outcome, "saved");
            }
            EXPECT_EQ(Kind(ContentOf(target)), "fresh");
            if (!second.empty()) {
                EXPECT_EQ(Kind(ContentOf(second)), "fresh");
            }
            // Only the killed saves' temporary files are left: new content, never the only
            // copy of anything.
            for (const std::string& left : leftovers()) {
                const std::string name = std::filesystem::path(left).filename().string();
                EXPECT_EQ(name.rfind(".out.txt.tally-save-", 0), 0u) << left;
            }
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
        EXPECT_EQ(outcome.substr(0, std::string(c.outcome).size()), c.outcome);
        EXPECT_EQ(Kind(ContentOf(target)), c.kind);
        EXPECT_EQ(Kind(tree.read("second-name.txt")), c.kind);
        if (c.copyKept) {
            EXPECT_EQ(outcome.substr(std::string(c.outcome).size()), copy);
            EXPECT_EQ(Kind(ContentOf(copy)), "old");
        }
        EXPECT_EQ(Leftovers(tree.root()),
                  c.copyKept ? std::vector<std::string>{copy} : std::vector<std::string>());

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

}  // namespace
}  // namespace tally
