#include "platform/qt/QtYield.h"

#include <QCoreApplication>

namespace tally {

void QtYield::yield() {
    if (sinceLast_.elapsed() < kMinIntervalMs) return;
    QCoreApplication::processEvents();
    sinceLast_.restart();
}

}  // namespace tally
