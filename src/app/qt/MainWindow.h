// The main window, Form1: four lists, fourteen buttons, start-up and the pointer rules.
#pragma once

#include "app/CommandContext.h"
#include "app/ErrorTrap.h"
#include "app/qt/GrowingLayout.h"
#include "app/Platform.h"
#include "app/ReportFold.h"
#include "app/qt/SkinFramework.h"
#include "app/qt/WindowPointer.h"
#include "lists/FilesListDrag.h"
#include "lists/ListFormatDialog.h"
#include "platform/ListPointer.h"

#include <QMargins>
#include <QRect>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class QPushButton;

namespace tally {

class PathListView;
class BlockedClose;

/// Where a window of that size stands centred on the screen's available area.
QRect CentredOn(QSize window, const QRect& available);

/// How the window opens in a work area (the screen less its panels): its size, its
/// minimum size and where its frame's top-left corner goes.
struct Opening {
    QSize size;
    QSize minimum;
    QPoint topLeft;
};
/// At the default size where that fits with the frame, else as large as the work area
/// allows; never below the layout's minimum unless the work area itself is smaller (a
/// laptop at 150 %), where the minimum is the work area, so that the window and every
/// button on it can be reached. Centred, frame included.
Opening OpeningIn(QSize defaultSize, QSize layoutMinimum, const QRect& available, const QMargins& frame);

class MainWindow : public QWidget {
    Q_OBJECT

public:
    explicit MainWindow(Platform platform, QWidget* parent = nullptr);
    ~MainWindow() override;

    /// Form_Load: the start-up sequence, run once before the window first shows.
    void formLoad();

    QPushButton* button(int number) const { return buttons_.at(number); }
    /// ListView1 (Files), 2 (Folders), 3 (Exist), 4 (Missing).
    PathListView* list(int number) const { return lists_.at(number); }
    WindowPointer& pointer() { return pointer_; }
    /// The Files list's own pointer and its drag state.
    const ListPointer& filesListPointer() const { return *filesPointer_; }
    const FilesListDrag& filesListDrag() const { return *filesDrag_; }
    CommandContext& context() { return *context_; }
    const SkinFramework& skin() const { return skin_; }

    /// Twips to pixels at the screen's logical DPI (15 twips a pixel at 96 DPI).
    int twipsToPixels(int twips) const;
    /// The size the layout table gives the window, at the screen's logical DPI.
    QSize defaultSize() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildControls();
    void openOnScreen();
    // The window's frame as the window manager drew it, or as one is likely to.
    QMargins frameMargins() const;
    // Moves the window, frame included, back inside its screen's work area.
    void keepInsideWorkArea();
    // Closing while a command runs: the program ends at once.
    [[noreturn]] void endMidCommand();
    void connectCommands();
    void connectListGestures();
    void runCommand(const std::function<void(CommandContext&)>& command,
                    ListFileTypes types = ListFileTypes::None);
    void applySkin(const std::string& skinFile);
    void loadCustomPointer(const std::string& pointerFile);

    Platform platform_;
    WindowPointer pointer_;
    MessageBoxErrorReporter boxReporter_;
    /// What the commands report to: one command's failures, folded, then boxReporter_.
    FoldingErrorReporter reporter_;
    std::map<int, QPushButton*> buttons_;
    std::map<int, PathListView*> lists_;
    GrowingLayout layout_;
    ListFormatDialog listFileDialog_;
    std::unique_ptr<CommandContext> context_;
    std::unique_ptr<ListPointer> filesPointer_;
    std::unique_ptr<FilesListDrag> filesDrag_;
    SkinFramework skin_;
    int runningCommands_ = 0;
    std::unique_ptr<BlockedClose> blockedClose_;
    QSize layoutMinimum_;
    // From the first show until the window manager has placed and framed the window.
    bool settling_ = false;
};

}  // namespace tally
