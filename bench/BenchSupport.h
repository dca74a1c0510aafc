// Small helpers shared by the benchmarks: a stopwatch, resident memory, a scratch folder.
#pragma once

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace tally::bench {

class Stopwatch {
public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    double seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_;
};

/// Resident memory of this process in MiB, from /proc.
inline double residentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

inline void printRatio(const char* what, double ours, double plain, double target) {
    std::printf("%-44s %8.3f s  vs plain %8.3f s  ratio %5.2f  (target <= %.2f) %s\n", what, ours,
                plain, ours / plain, target, ours / plain <= target ? "ok" : "OVER");
}

}  // namespace tally::bench
