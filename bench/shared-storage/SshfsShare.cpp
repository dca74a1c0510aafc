#include "SshfsShare.h"

#include "SshServer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace bench {

std::vector<std::string> SshfsShare::clientArgv() const {
    std::string options = "ro,sshfs_debug";
    if (!cache_.defaults) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", cache_.seconds);
        options += std::string(",entry_timeout=") + seconds + ",attr_timeout=" + seconds + ",negative_timeout=" + seconds;
        // sshfs's own cache keeps whole seconds.
        options += cache_.seconds == 0 ? std::string(",dir_cache=no")
                                       : ",dir_cache=yes,dcache_timeout=" + std::to_string(static_cast<long>(cache_.seconds + 0.5));
    }
    return {*findProgram("sshfs"), "-f", "-F", server_.clientConfig().string(),
            SshServer::host() + ":" + source_.string(), point().string(), "-o", options};
}

// sshfs ends its debug output with "sent: N messages, ..."; a client killed before it could
// leaves only the lines that name each request, "[00042] LSTAT".
long SshfsShare::requestsCounted() const {
    std::ifstream in(log());
    std::string line;
    long named = 0;
    while (std::getline(in, line)) {
        if (line.rfind("sent:", 0) == 0) return std::strtol(line.c_str() + 5, nullptr, 10);
        if (line.size() > 8 && line[0] == '[' && line[6] == ']') ++named;
    }
    return named;
}

}  // namespace bench
