// The real main window over fakes, for tests that press its buttons.
#pragma once

#include "app/MainWindow.h"
#include "platform/qt/PathListView.h"
#include "support/FakeFileSystem.h"
#include "support/Fakes.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <QPushButton>

namespace tally::testing {

struct TestWindow {
    explicit TestWindow(std::string applicationPath = "/nonexistent-program-folder",
                        double randomFraction = 0.5)
        : random(randomFraction),
          window(Platform{messages, dialog, folderBrowser, shell, settings, fs, yield, random,
                          std::move(applicationPath)}) {}

    void press(int buttonNumber) { window.button(buttonNumber)->click(); }
    PathListView& list(int number) { return *window.list(number); }
    /// The texts of a list as its view shows them once pending appends are announced.
    std::vector<std::string> shown(int number) {
        QCoreApplication::processEvents();
        const auto& model = list(number).pathModel();
        EXPECT_EQ(model.rowCount(), static_cast<int>(model.texts().size()));
        return model.texts();
    }

    FakeMessageBox messages;
    FakeCommonDialog dialog;
    FakeFolderBrowser folderBrowser;
    FakeShell shell;
    MemorySettingsStore settings;
    FakeFileSystem fs;
    CountingYield yield;
    FakeRandom random;
    MainWindow window;
};

}  // namespace tally::testing
