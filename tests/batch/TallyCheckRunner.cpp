/*
 * Runs the built tally-check in a forked child whose standard streams are files in a private
 * temporary folder, waits for it, then reads back its status and streams. The child wires its
 * streams, changes folder, may drop root, caps its address space, then execs, and exit codes 120
 * to 123 mark a setup step that failed before the program ran.
 */
#include "batch/TallyCheckRunner.h"

#include "support/TempTree.h"

#include <fcntl.h>
#include <grp.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef TALLY_CHECK_PATH
#error "TALLY_CHECK_PATH must name the built tally-check"
#endif

namespace tally::testing {

TallyCheckOutcome RunTallyCheck(const std::vector<std::string>& runArgs, const std::string& folder,
                                const std::string& input, const std::string& stdoutPath,
                                bool asNobody, unsigned long memoryLimit) {
    // The plumbing lives in a folder of its own, so it never shows up in a walked tree.
    TempTree pipes;
    const std::string in = pipes.file("in", input);
    const std::string out = stdoutPath.empty() ? pipes.path("out") : stdoutPath;
    const std::string err = pipes.path("err");

    std::vector<std::string> args{TALLY_CHECK_PATH};
    args.insert(args.end(), runArgs.begin(), runArgs.end());
    std::vector<char*> argv;
    // The pointers point into the strings of args, so args must stay alive until execv.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        const int i = ::open(in.c_str(), O_RDONLY);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (i < 0 || o < 0 || e < 0 || ::dup2(i, 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 ||
            (!folder.empty() && ::chdir(folder.c_str()) != 0))
            ::_exit(120);
        // Only a test running as root drops to user and group 65534; any other user runs the
        // program as itself.
        if (asNobody && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(122);
        const rlimit limit{memoryLimit, memoryLimit};
        if (memoryLimit != 0 && ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(123);
        ::execv(argv[0], argv.data());
        ::_exit(121);
    }
    int wstatus = 0;
    while (::waitpid(child, &wstatus, 0) < 0) {}
    TallyCheckOutcome outcome;
    // A run ended by a signal reports 128 plus the signal number, as a shell does.
    outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    // With stdoutPath set, out stays empty, so a target such as /dev/full is never read back.
    if (stdoutPath.empty()) outcome.out = ReadWholeFile(out);
    outcome.err = ReadWholeFile(err);
    return outcome;
}

}  // namespace tally::testing
