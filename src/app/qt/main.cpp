// Lorvane Tally Desk: the window program.
#include "app/qt/MainWindow.h"
#include "platform/DescriptorBudget.h"
#include "platform/PosixFileSystem.h"
#include "platform/SignalCleanup.h"
#include "platform/SystemRandomSource.h"
#include "platform/qt/QtCommonDialog.h"
#include "platform/qt/QtFolderBrowser.h"
#include "platform/qt/QtMessageBox.h"
#include "platform/qt/QtSettingsStore.h"
#include "platform/qt/QtShell.h"
#include "platform/qt/QtYield.h"

#include <QApplication>
#include <QFile>

int main(int argc, char* argv[]) {
    // Before QApplication starts its threads: the descriptor table is grown while it is
    // cheap, and the threads leave the signals to the cleaning thread.
    tally::DescriptorBudget::sizeTableAhead();
    tally::RemoveTemporaryFilesOnSignals();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lorvane Tally Desk"));
    QApplication::setOrganizationName(QStringLiteral("Quorvanta"));
    // Ties the window to the installed desktop entry, so a desktop shows the entry's name
    // and icon for it.
    QGuiApplication::setDesktopFileName(QStringLiteral("lorvane-tally-desk"));

    tally::QtMessageBox messages;
    tally::QtCommonDialog dialog;
    tally::QtFolderBrowser folderBrowser;
    tally::QtShell shell;
    tally::QtSettingsStore settings;
    tally::PosixFileSystem fs;
    tally::QtYield yield;
    tally::SystemRandomSource random;
    const std::string applicationPath =
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();

    tally::MainWindow window(tally::Platform{messages, dialog, folderBrowser, shell, settings, fs,
                                             yield, random, applicationPath});
    messages.setParent(&window);
    dialog.setParent(&window);
    folderBrowser.setParent(&window);

    window.formLoad();
    window.show();
    return QApplication::exec();
}
