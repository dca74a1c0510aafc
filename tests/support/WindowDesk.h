// The main window over fakes, for GUI tests: a person's answers, a file system that is
// real, and a program folder of the test's choosing.
#pragma once

#include "app/qt/MainWindow.h"
#include "app/Platform.h"
#include "support/FakePlatform.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>

namespace tally::testing {

struct WindowDesk : FakePlatform {
    std::unique_ptr<MainWindow> window;

    /// Creates the window over `settings` (the memory store when none is given); start
    /// it with window->formLoad().
    MainWindow& open(const std::string& applicationPath, SettingsStore* otherSettings = nullptr) {
        window = std::make_unique<MainWindow>(Platform{messages, dialog, folderBrowser, shell,
                                                       otherSettings ? *otherSettings : settings, fs,
                                                       yield, random, applicationPath});
        return *window;
    }
};

/// The program's own files as the build ships them.
inline std::string ProgramFilesSource() { return TALLY_PROGRAM_FILES_DIR; }

/// Copies the program's own files into `folder`, as an installation would.
inline void InstallProgramFiles(const std::string& folder) {
    std::filesystem::copy(ProgramFilesSource(), folder,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
}

/// Sends one synthesized mouse event to a widget, at a point of the widget and a point
/// of the screen chosen separately (so a test can put the pointer on any screen row).
inline void SendMouse(QWidget* target, QEvent::Type type, QPoint local, QPoint screen,
                      Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(local), QPointF(screen), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

}  // namespace tally::testing
