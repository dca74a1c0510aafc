// Yielding to the Qt event loop, at most every few milliseconds.
#pragma once

#include "platform/Yield.h"

#include <cstdint>

namespace tally {

/// Processing events costs far more than one step of a walk or one line of a save, so a
/// yield that comes less than kMinIntervalMs after the previous one is skipped; the window
/// still gets events many times a second. A skipped yield costs one read of the coarse
/// clock, so loops can call it once per item.
class QtYield : public Yield {
public:
    static constexpr std::int64_t kMinIntervalMs = 4;
    QtYield();
    void yield() override;

private:
    std::int64_t lastMs_;
};

}  // namespace tally
