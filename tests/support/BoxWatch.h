// Looking at a modal message box the code under test shows, as a person would see it.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>

namespace tally::testing {

/// Looks at the message box once it is up, then closes it.
inline void WhenTheBoxShows(const std::function<void(QMessageBox&)>& look) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, look] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        QApplication::processEvents();  // the box has settled its size
        look(*box);
        box->done(0);
    });
    timer->start(10);
}

}  // namespace tally::testing
