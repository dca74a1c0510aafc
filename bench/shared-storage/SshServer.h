// An SSH server of the benchmark's own, reached through a delaying proxy: sshd runs from
// a configuration, host key and user key made for this run in its scratch folder, listens
// on 127.0.0.1 on a free port and serves SFTP alone; the system's sshd, its configuration
// and its keys are never touched. The client reaches it only through delayproxy, which
// holds every chunk half the round-trip delay each way.
#pragma once

#include "BenchProcesses.h"

#include <string>
#include <sys/types.h>

namespace bench {

class SshServer {
public:
    // Why sshd and sshfs cannot run here (not root, programs missing), or empty.
    static std::string unavailable();

    SshServer(fs::path folder, std::string delayproxy, unsigned delayUs)
        : folder_(std::move(folder)), delayproxy_(std::move(delayproxy)), delayUs_(delayUs) {}
    ~SshServer();
    SshServer(const SshServer&) = delete;
    SshServer& operator=(const SshServer&) = delete;

    // Makes the keys and configurations and starts sshd and the proxy; an empty answer
    // means both are up, otherwise why not.
    std::string start();

    // The faults of the network under a share, for the benchmark to cause mid-run: the
    // proxy killed (every connection through it drops), sshd killed with its sessions, the
    // proxy stopped (nothing passes) and let go again.
    void killProxy();
    void killSshd();
    void freezeProxy();
    void thawProxy();
    // Starts again what a fault ended, with the same keys; an empty answer means both are up.
    std::string restart();

    // The ssh client configuration that reaches the server through the proxy as host().
    fs::path clientConfig() const { return folder_ / "ssh_config"; }
    static std::string host() { return "tally-bench"; }

private:
    std::string startSshd();
    std::string startProxy();
    void writeClientFiles() const;

    fs::path folder_;
    std::string delayproxy_;
    unsigned delayUs_;
    unsigned short sshdPort_ = 0, proxyPort_ = 0;
    pid_t sshd_ = 0, proxy_ = 0;
};

}  // namespace bench
