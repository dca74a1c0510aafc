/*
 * Builds the latencyfs command line from the share's settings and reads the client's request count
 * back from its log.
 */
#include "LatencyfsShare.h"

#include <cstdlib>
#include <fstream>

namespace bench {

std::vector<std::string> LatencyfsShare::clientArgv() const {
    // The same cache seconds serve for entries and for missing names.
    const std::string options = "ro,fsname=latencyfs,stats,delay_us=" + std::to_string(delayUs_) +
                                ",cache=" + std::to_string(cache_) + ",negative=" + std::to_string(cache_);
    return {latencyfs_, source_.string(), point().string(), "-f", "-o", options};
}

// Answers the number after " total=" on the first line starting "latencyfs requests:", or -1 when
// no line matches.
long LatencyfsShare::requestsCounted() const {
    std::ifstream in(log());
    std::string line;
    while (std::getline(in, line)) {
        const auto at = line.find(" total=");
        if (line.rfind("latencyfs requests:", 0) == 0 && at != std::string::npos)
            return std::strtol(line.c_str() + at + 7, nullptr, 10);
    }
    return -1;
}

}  // namespace bench
