#include "platform/qt/QtYield.h"

#include <QCoreApplication>

#include <time.h>

namespace tally {
namespace {

// CLOCK_MONOTONIC_COARSE returns the time of the last clock tick without reading the
// hardware clock: several times cheaper than QElapsedTimer, and its resolution (1 to 4 ms)
// is all a throttle of a few milliseconds needs.
std::int64_t coarseMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

}  // namespace

QtYield::QtYield() : lastMs_(coarseMilliseconds()) {}

void QtYield::yield() {
    if (coarseMilliseconds() - lastMs_ < kMinIntervalMs) return;
    QCoreApplication::processEvents();
    lastMs_ = coarseMilliseconds();
}

}  // namespace tally
