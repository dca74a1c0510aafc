// The real main window over fakes, for tests that press its buttons.
#pragma once

#include "app/qt/MainWindow.h"
#include "platform/qt/PathListView.h"
#include "support/FakePlatform.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <QPushButton>

namespace tally::testing {

struct TestWindow : FakePlatform {
    explicit TestWindow(std::string applicationPath = "/nonexistent-program-folder",
                        double randomFraction = 0.5)
        : FakePlatform(randomFraction), window(platform(std::move(applicationPath))) {}

    void press(int buttonNumber) { window.button(buttonNumber)->click(); }
    PathListView& list(int number) { return *window.list(number); }
    /// The texts of a list as its view shows them once pending appends are announced.
    std::vector<std::string> shown(int number) {
        QCoreApplication::processEvents();
        const auto& model = list(number).pathModel();
        EXPECT_EQ(model.rowCount(), static_cast<int>(model.size()));
        return model.texts();
    }

    MainWindow window;
};

}  // namespace tally::testing
