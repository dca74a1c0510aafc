#include "platform/qt/QtYield.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <chrono>

namespace tally {
namespace {

// A loop that yields once per item lets the window handle what is pending within a few
// milliseconds, however cheap its items are.
TEST(QtYield, AQuickLoopStillLetsPendingEventsRun) {
    QtYield yield;
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!ran && std::chrono::steady_clock::now() < giveUp) yield.yield();
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace tally
