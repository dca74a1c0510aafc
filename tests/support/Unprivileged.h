// Running part of a test as an unprivileged user, for the permission cases root ignores.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <cerrno>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tally::testing {

/// In a child process: becomes "nobody" (uid and gid 65534) when running as root;
/// false when it could not.
inline bool DropToNobody() {
    return ::geteuid() != 0 ||
           (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0);
}

/// Runs `body` in a child process, as "nobody" (uid and gid 65534) when the test runs as
/// root, and answers what it returned; nullopt when the child could not drop its
/// privileges or did not end normally.
inline std::optional<std::string> RunUnprivileged(const std::function<std::string()>& body) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::close(pipeEnds[0]);
        if (!DropToNobody()) ::_exit(3);
        std::string answer;
        try {
            answer = body();
        } catch (...) {
            ::_exit(4);
        }
        for (std::size_t done = 0; done < answer.size();) {
            const ssize_t put = ::write(pipeEnds[1], answer.data() + done, answer.size() - done);
            if (put <= 0) ::_exit(5);
            done += static_cast<std::size_t>(put);
        }
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string answer;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (got > 0) answer.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR) break;
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return answer;
}

}  // namespace tally::testing
