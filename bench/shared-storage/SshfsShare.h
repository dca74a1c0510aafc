// The share as sshfs serves it from the benchmark's own SSH server, with sshfs's and the
// kernel's caches off or at sshfs's defaults. sshfs's debug output names every SFTP request
// it sends; the count is what the benchmark reports.
#pragma once

#include "Share.h"

namespace bench {

class SshServer;

class SshfsShare : public Share {
public:
    SshfsShare(const SshServer& server, fs::path source, fs::path point, fs::path log, CacheMode cache)
        : Share(std::move(point), std::move(log)), server_(server), source_(std::move(source)),
          cache_(std::move(cache)) {}

    bool logsEachRequest() const override { return true; }

protected:
    std::vector<std::string> clientArgv() const override;
    std::string clientName() const override { return "sshfs"; }
    long requestsCounted() const override;

private:
    const SshServer& server_;
    fs::path source_;
    CacheMode cache_;
};

}  // namespace bench
