// Yielding to the Qt event loop, at most every few milliseconds.
#pragma once

#include "platform/Yield.h"

#include <QElapsedTimer>

namespace tally {

/// Processing events costs far more than one step of a walk, so a yield that comes less
/// than kMinInterval after the previous one is skipped; the window still gets events many
/// times a second.
class QtYield : public Yield {
public:
    static constexpr qint64 kMinIntervalMs = 4;
    QtYield() { sinceLast_.start(); }
    void yield() override;

private:
    QElapsedTimer sinceLast_;
};

}  // namespace tally
