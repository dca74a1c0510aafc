// The share as latencyfs serves it: a local folder whose every request waits.
#pragma once

#include "Share.h"

namespace bench {

class LatencyfsShare : public Share {
public:
    LatencyfsShare(std::string latencyfs, fs::path source, fs::path point, fs::path log, unsigned delayUs,
                   double cache)
        : Share(std::move(point), std::move(log)), latencyfs_(std::move(latencyfs)), source_(std::move(source)),
          delayUs_(delayUs), cache_(cache) {}

protected:
    std::vector<std::string> clientArgv() const override;
    std::string clientName() const override { return "latencyfs"; }
    long requestsCounted() const override;

private:
    std::string latencyfs_;
    fs::path source_;
    unsigned delayUs_;
    double cache_;
};

}  // namespace bench
