#include "SshServer.h"

#include <arpa/inet.h>
#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace bench {

namespace {

constexpr const char* kSshd = "/usr/sbin/sshd";  // sshd re-executes itself: it needs its absolute path

// A port nobody listens on now; sshd may still lose it to another program before it binds,
// which start() meets by trying again.
unsigned short freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd == -1) return 0;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    unsigned short port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) == 0)
        port = ntohs(at.sin_port);
    ::close(fd);
    return port;
}

bool accepts(unsigned short port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd == -1) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    ::close(fd);
    return connected;
}

}  // namespace

std::string SshServer::unavailable() {
    if (::geteuid() != 0) return "sshd must run as root to serve a login (run the benchmark as root)";
    if (::access(kSshd, X_OK) != 0) return std::string(kSshd) + " not installed (Debian: openssh-server)";
    for (const char* program : {"sshfs", "ssh", "ssh-keygen"})
        if (!findProgram(program))
            return std::string(program) + " not installed (Debian: " +
                   (std::strcmp(program, "sshfs") == 0 ? "sshfs" : "openssh-client") + ")";
    return {};
}

SshServer::~SshServer() {
    stopServer(proxy_, SIGTERM, std::chrono::seconds(2));
    stopServer(sshd_, SIGTERM, std::chrono::seconds(2));
}

std::string SshServer::start() {
    fs::create_directories(folder_);
    fs::permissions(folder_, fs::perms::owner_all);
    const std::string keygen = *findProgram("ssh-keygen");
    for (const char* key : {"host_key", "user_key"}) {
        if (runQuietly({keygen, "-q", "-t", "ed25519", "-N", "", "-C", "tally-bench", "-f", (folder_ / key).string()}) !=
            0)
            return "ssh-keygen could not make a key";
    }
    // The key may only open the SFTP session the configuration forces: no shell, no forwarding.
    std::ofstream(folder_ / "authorized_keys") << "restrict " << firstLine(folder_ / "user_key.pub") << '\n';
    // sshd's privilege separation needs this empty folder, which the system's service would
    // otherwise make when it starts.
    if (::mkdir("/run/sshd", 0755) == -1 && errno != EEXIST)
        return std::string("cannot make /run/sshd: ") + std::strerror(errno);
    if (std::string why = startSshd(); !why.empty()) return why;
    if (std::string why = startProxy(); !why.empty()) return why;
    writeClientFiles();
    return {};
}

void SshServer::killProxy() { stopServer(proxy_, SIGKILL, std::chrono::seconds(5)); }

namespace {

// The processes below `root`, children before their parents' turn ends: sshd serves each
// login from a process of its own, in a session of its own, so its process group does not
// hold them.
std::vector<pid_t> descendantsOf(pid_t root) {
    std::vector<std::pair<pid_t, pid_t>> parents;  // pid, parent
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        // "pid (comm) state ppid ...": comm may hold blanks and parentheses.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 4 >= stat.size()) continue;
        const pid_t parent = static_cast<pid_t>(std::strtol(stat.c_str() + close + 4, nullptr, 10));
        parents.emplace_back(static_cast<pid_t>(std::stol(name)), parent);
    }
    std::vector<pid_t> found{root};
    for (std::size_t k = 0; k < found.size(); ++k)
        for (const auto& [pid, parent] : parents)
            if (parent == found[k]) found.push_back(pid);
    found.erase(found.begin());
    return found;
}

}  // namespace

// The listener and every session it serves go at once, as when the server's machine goes
// down.
void SshServer::killSshd() {
    if (sshd_ <= 0) return;
    ::kill(sshd_, SIGSTOP);  // it starts no new session meanwhile
    for (const pid_t session : descendantsOf(sshd_)) ::kill(session, SIGKILL);
    ::kill(sshd_, SIGKILL);
    stopServer(sshd_, SIGKILL, std::chrono::seconds(5));
}

void SshServer::freezeProxy() {
    if (proxy_ > 0) ::kill(proxy_, SIGSTOP);
}

void SshServer::thawProxy() {
    if (proxy_ > 0) ::kill(proxy_, SIGCONT);
}

std::string SshServer::restart() {
    thawProxy();
    if (serverEnded(sshd_)) {
        // A new sshd listens on a new port, which only a new proxy leads to.
        if (std::string why = startSshd(); !why.empty()) return why;
        stopServer(proxy_, SIGTERM, std::chrono::seconds(2));
    }
    if (serverEnded(proxy_)) {
        if (std::string why = startProxy(); !why.empty()) return why;
        writeClientFiles();
    }
    return {};
}

std::string SshServer::startSshd() {
    std::string why;
    for (int attempt = 0; attempt < 3; ++attempt) {
        sshdPort_ = freeLoopbackPort();
        if (sshdPort_ == 0) return "no free port on 127.0.0.1";
        const fs::path config = folder_ / "sshd_config";
        std::ofstream(config) << "ListenAddress 127.0.0.1:" << sshdPort_ << "\n"
                              << "HostKey " << (folder_ / "host_key").string() << "\n"
                              << "PidFile " << (folder_ / "sshd.pid").string() << "\n"
                              << "AuthorizedKeysFile " << (folder_ / "authorized_keys").string() << "\n"
                              << "AuthorizedPrincipalsFile none\n"
                                 "UsePAM no\n"
                                 "StrictModes no\n"
                                 "AllowUsers root\n"
                                 "PermitRootLogin prohibit-password\n"
                                 "PubkeyAuthentication yes\n"
                                 "PasswordAuthentication no\n"
                                 "KbdInteractiveAuthentication no\n"
                                 "HostbasedAuthentication no\n"
                                 "AllowTcpForwarding no\n"
                                 "AllowAgentForwarding no\n"
                                 "AllowStreamLocalForwarding no\n"
                                 "X11Forwarding no\n"
                                 "PermitTunnel no\n"
                                 "PermitTTY no\n"
                                 "PermitUserEnvironment no\n"
                                 "UseDNS no\n"
                                 "PrintMotd no\n"
                                 "LoginGraceTime 10\n"
                                 "MaxStartups 16\n"
                                 "Subsystem sftp internal-sftp\n"
                                 "ForceCommand internal-sftp\n";
        const fs::path log = folder_ / "sshd.log";
        sshd_ = startServer({kSshd, "-D", "-f", config.string(), "-E", log.string()}, {}, folder_ / "sshd.stderr");
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < deadline && !interruptedBy) {
            if (serverEnded(sshd_)) break;
            if (accepts(sshdPort_)) return {};
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        throwIfInterrupted();
        stopServer(sshd_, SIGTERM, std::chrono::seconds(2));
        why = lastLine(log);
        if (why.empty()) why = lastLine(folder_ / "sshd.stderr");
    }
    return "sshd did not start: " + (why.empty() ? std::string("no word from it") : why);
}

std::string SshServer::startProxy() {
    const fs::path portFile = folder_ / "proxy.port", log = folder_ / "proxy.log";
    // A proxy started again must not be taken for listening on its predecessor's port.
    std::error_code ignored;
    fs::remove(portFile, ignored);
    // Bounded like the benchmark: it ends with it, and after four hours in any case.
    proxy_ = startServer({delayproxy_, "-d", std::to_string(delayUs_), "-t", "14400", "-n", "100000",
                          std::to_string(sshdPort_)},
                         portFile, log);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline && !interruptedBy) {
        if (serverEnded(proxy_)) return "delayproxy did not start: " + firstLine(log);
        const std::string port = firstLine(portFile);
        if (!port.empty()) {
            proxyPort_ = static_cast<unsigned short>(std::stoul(port));
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    throwIfInterrupted();
    return "delayproxy did not tell its port within 5 s";
}

void SshServer::writeClientFiles() const {
    std::ofstream(folder_ / "known_hosts") << host() << ' ' << firstLine(folder_ / "host_key.pub") << '\n';
    // Nothing of the user's own ssh setup (~/.ssh/config, agent, known hosts) takes part.
    std::ofstream(clientConfig()) << "Host " << host() << "\n"
                                  << "  HostName 127.0.0.1\n"
                                  << "  Port " << proxyPort_ << "\n"
                                  << "  User root\n"
                                  << "  IdentityFile " << (folder_ / "user_key").string() << "\n"
                                  << "  IdentitiesOnly yes\n"
                                  << "  IdentityAgent none\n"
                                  << "  HostKeyAlias " << host() << "\n"
                                  << "  UserKnownHostsFile " << (folder_ / "known_hosts").string() << "\n"
                                  << "  GlobalKnownHostsFile /dev/null\n"
                                  << "  StrictHostKeyChecking yes\n"
                                  << "  UpdateHostKeys no\n"
                                  << "  BatchMode yes\n"
                                  << "  ControlMaster no\n"
                                  << "  ControlPath none\n"
                                  << "  Compression no\n"
                                  << "  ConnectTimeout 10\n";
}

}  // namespace bench
