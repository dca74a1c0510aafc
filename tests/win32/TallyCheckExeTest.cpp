// tally-check.exe run as a Windows program, on a small tree made for each test: its
// options, "\" paths, "-" for standard input and output, "/?", and its exit statuses.
#include "platform/win32/WideText.h"
#include "support/TempTree.h"
#include "win32/WinFileAttributes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <windows.h>

namespace tally {
namespace {

using testing::ReadWholeFile;
using testing::SetAttributes;
using testing::TempTree;

// What a run ended with: its exit code and the bytes it wrote to standard output and standard
// error.
struct Outcome {
    DWORD status = 0;
    std::string out, err;
};

// The tally-check.exe built beside this test program.
std::wstring TallyCheckExe() {
    wchar_t self[MAX_PATH];
    const DWORD size = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, size);
    // Keeps the folder part of this program's path, backslash included, and puts the tool's name
    // after it.
    return path.substr(0, path.find_last_of(L'\\') + 1) + L"tally-check.exe";
}

// An argument quoted as the C runtime's command-line parser reads it back.
std::wstring Quoted(const std::wstring& arg) {
    // An argument without space, tab or quote passes as it is; an empty one is quoted to "" so
    // that it is not lost.
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring quoted = L"\"";
    std::size_t slashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        // Backslashes are literal unless a quote follows; before a quote they are doubled and one
        // more escapes the quote. Example: a\"b is written "a\\\"b" and read back as a\"b.
        quoted.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
        slashes = 0;
        quoted += c;
    }
    quoted.append(2 * slashes, L'\\');
    return quoted + L"\"";
}

HANDLE Inheritable(const std::wstring& path, DWORD access, DWORD disposition) {
    // The inherit flag, together with bInheritHandles TRUE in CreateProcessW, hands these handles
    // to the child.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs tally-check.exe with `args` in the folder `cwd`, `input` as its standard input, and
// its standard output and error gathered in files of the tree.
Outcome RunTallyCheck(TempTree& tree, const std::vector<std::string>& args, const std::string& input = "",
            const std::string& cwd = "") {
    // Files of each run's own: Wine may hold a child's inherited handles a little longer.
    static int runs = 0;
    // The counter is shared by every run of the process, giving ~io/1, ~io/2 and so on; tree.file
    // makes that folder along with the input file.
    const std::string io = "~io/" + std::to_string(++runs);
    tree.file(io + "/in", input);
    const std::wstring in = WideFromUtf8(tree.path(io + "/in")), out = WideFromUtf8(tree.path(io + "/out")),
                       err = WideFromUtf8(tree.path(io + "/err"));
    STARTUPINFOW start{};
    start.cb = sizeof start;
    // Without this flag the child is not given the three handles set below.
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = Inheritable(in, GENERIC_READ, OPEN_EXISTING);
    start.hStdOutput = Inheritable(out, GENERIC_WRITE, CREATE_ALWAYS);
    start.hStdError = Inheritable(err, GENERIC_WRITE, CREATE_ALWAYS);
    // command must be a writable buffer, as CreateProcessW may change it in place.
    std::wstring command = Quoted(TallyCheckExe());
    for (const std::string& arg : args) command += L" " + Quoted(WideFromUtf8(arg));
    // The tree's root is the default working folder, so relative names such as files.txt are found
    // and written there.
    const std::wstring folder = WideFromUtf8(cwd.empty() ? tree.root() : cwd);
    PROCESS_INFORMATION process{};
    const bool started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                          folder.c_str(), &start, &process);
    // The parent's copies are closed at once, whether the child started or not; the child keeps
    // its own, so once it ends nothing holds out and err open for writing.
    for (const HANDLE h : {start.hStdInput, start.hStdOutput, start.hStdError}) ::CloseHandle(h);
    Outcome outcome;
    // ADD_FAILURE does not stop the test: the outcome comes back with status 0 and empty texts.
    if (!started) {
        ADD_FAILURE() << "tally-check.exe did not start";
        return outcome;
    }
    ::WaitForSingleObject(process.hProcess, 60000);
    ::GetExitCodeProcess(process.hProcess, &outcome.status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // The wait above gives up after 60 seconds; a child still running then reports STILL_ACTIVE
    // (259), which no test expects.
    outcome.out = ReadWholeFile(tree.path(io + "/out"));
    outcome.err = ReadWholeFile(tree.path(io + "/err"));
    return outcome;
}

// A file name of UTF-8 bytes beyond ASCII, carried through list files and the command line.
const std::string kWorldName = "\xD0\x96\xCE\xA9\xE6\x97\xA5\xF0\x9F\x93\x81.txt";

TEST(TallyCheckExe, HelpAnswersToEveryWindowsSpellingAndUsageErrorsEndWithTwo) {
    TempTree tree;
    for (const char* help : {"/?", "-h", "--help"}) {
        SCOPED_TRACE(help);
        const Outcome o = RunTallyCheck(tree, {help});
        EXPECT_EQ(o.status, 0u);
        // rfind at position 0 checks that the output begins with the usage line.
        EXPECT_EQ(o.out.rfind("Usage: tally-check", 0), 0u) << o.out;
    }
    // After "--" it is a path, which no Windows name can be.
    const Outcome operand = RunTallyCheck(tree, {"--", "/?"});
    // The path "/?" cannot exist, so the status is 1 and the output starts with it.
    EXPECT_EQ(operand.status, 1u) << operand.err;
    EXPECT_EQ(operand.out.rfind("/?", 0), 0u) << operand.out;
    const Outcome none = RunTallyCheck(tree, {});
    EXPECT_EQ(none.status, 2u);
    EXPECT_NE(none.err.find("Try 'tally-check --help'"), std::string::npos) << none.err;
    const Outcome bogus = RunTallyCheck(tree, {"--bogus"});
    EXPECT_EQ(bogus.status, 2u);
    EXPECT_NE(bogus.err.find("--bogus"), std::string::npos) << bogus.err;
    // Messages must name the tool without the file name's extension.
    EXPECT_EQ(bogus.err.find(".exe"), std::string::npos) << "the tool names itself tally-check: " << bogus.err;
}

TEST(TallyCheckExe, ChecksListsWithBackslashPathsAndExitsAsOnLinux) {
    TempTree tree;
    tree.file("data/a.txt", "x");
    tree.file("data/" + kWorldName, "x");
    tree.folder("data/sub");
    const std::string data = tree.path("data");
    tree.file("files.txt", data + "\\a.txt\r\n" + data + "\\" + kWorldName + "\r\n" + data + "\\gone.txt\r\n");
    tree.file("folders.txt", data + "\\sub\\\r\n" + data + "\\a.txt\r\n");
    const Outcome some = RunTallyCheck(tree, {"--files", "files.txt", "--folders", tree.path("folders.txt"), "--exist",
                                    "exist.txt", "--missing", "missing.txt"});
    // Status 1 means some path was missing; the exist list follows the order of files.txt, then
    // folders.txt.
    EXPECT_EQ(some.status, 1u) << some.err;
    EXPECT_EQ(ReadWholeFile(tree.path("exist.txt")),
              data + "\\a.txt\r\n" + data + "\\" + kWorldName + "\r\n" + data + "\\sub\\\r\n");
    EXPECT_EQ(ReadWholeFile(tree.path("missing.txt")), data + "\\gone.txt\r\n" + data + "\\a.txt\r\n");

    // Every path there: 0; a name no ANSI page holds goes through the command line as it is.
    const Outcome all = RunTallyCheck(tree, {data + "\\" + kWorldName, "--exist=-"});
    // "--exist=-" sends the exist list to standard output.
    EXPECT_EQ(all.status, 0u) << all.err;
    EXPECT_EQ(all.out, data + "\\" + kWorldName + "\r\n");

    // A list that is not there is trouble: 2.
    const Outcome trouble = RunTallyCheck(tree, {"--files", "none.txt"});
    EXPECT_EQ(trouble.status, 2u);
    EXPECT_NE(trouble.err.find("none.txt"), std::string::npos) << trouble.err;
}

TEST(TallyCheckExe, ADashIsStandardInputAndStandardOutput) {
    TempTree tree;
    tree.file("a.txt");
    // The list comes on standard input; a.txt exists in the working folder, the tree root, and
    // b.txt does not.
    const Outcome o = RunTallyCheck(tree, {"--files", "-", "--exist", "-", "--missing", "m.txt"}, "a.txt\r\nb.txt\r\n");
    EXPECT_EQ(o.status, 1u) << o.err;
    EXPECT_EQ(o.out, "a.txt\r\n");
    EXPECT_EQ(ReadWholeFile(tree.path("m.txt")), "b.txt\r\n");
}

TEST(TallyCheckExe, WalksAndDropsFollowTheAttributeRules) {
    TempTree tree;
    tree.file("top/a/file.txt");
    tree.file("top/hs/inside/file.txt");
    tree.file("top/hidden.txt");
    tree.file("top/plain.txt");
    // hs is marked hidden and system, and hidden.txt hidden and archive.
    SetAttributes(tree.path("top/hs"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    SetAttributes(tree.path("top/hidden.txt"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    const std::string top = tree.path("top");
    // The walk lists folders only, each ending in a backslash; hs is left out and named on
    // standard error.
    const Outcome walk = RunTallyCheck(tree, {"--add-folder", top, "--exist", "-"});
    EXPECT_EQ(walk.status, 0u) << walk.err;
    EXPECT_EQ(walk.out, top + "\\\r\n" + top + "\\a\\\r\n");
    EXPECT_NE(walk.err.find(top + "\\hs\\: left out"), std::string::npos) << walk.err;

    // Dropping the folder lists its files; hidden.txt and everything under hs are absent.
    const Outcome drop = RunTallyCheck(tree, {"--drop", top + "\\", "--exist", "-"});
    EXPECT_EQ(drop.status, 0u) << drop.err;
    EXPECT_NE(drop.out.find(top + "\\plain.txt\r\n"), std::string::npos) << drop.out;
    EXPECT_NE(drop.out.find(top + "\\a\\file.txt\r\n"), std::string::npos) << drop.out;
    EXPECT_EQ(drop.out.find("hidden.txt"), std::string::npos) << drop.out;
    EXPECT_EQ(drop.out.find("inside"), std::string::npos) << drop.out;
}

TEST(TallyCheckExe, RelativePathsResolveAgainstTheBaseFolder) {
    TempTree tree;
    tree.file("base/in.txt");
    // -C makes the operands resolve against base, while e.txt and m.txt are written in the working
    // folder, the tree root, and hold the paths as given.
    const Outcome o = RunTallyCheck(tree, {"-C", tree.path("base"), "in.txt", "out.txt", "--exist", "e.txt", "--missing",
                                 "m.txt"});
    EXPECT_EQ(o.status, 1u) << o.err;
    EXPECT_EQ(ReadWholeFile(tree.path("e.txt")), "in.txt\r\n");
    EXPECT_EQ(ReadWholeFile(tree.path("m.txt")), "out.txt\r\n");
    // A base folder that does not exist ends with status 2.
    const Outcome missingBase = RunTallyCheck(tree, {"-C", tree.path("nowhere"), "in.txt"});
    EXPECT_EQ(missingBase.status, 2u);
}

}  // namespace
}  // namespace tally
