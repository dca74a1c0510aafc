/*
 * Draws fractions from a Mersenne Twister seeded by the seconds since local midnight.
 */
#include "platform/SystemRandomSource.h"

#include <ctime>

namespace tally {

void SystemRandomSource::seedFromTimeOfDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    // For example, 01:02:03 gives the seed 3723, and that second on any day gives the same draws.
    generator_.seed(static_cast<unsigned>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec));
}

double SystemRandomSource::fraction() {
    return std::uniform_real_distribution<double>(0.0, 1.0)(generator_);
}

}  // namespace tally
