#include "app/qt/MainWindow.h"

#include "app/qt/ApplicationIcon.h"
#include "app/ErrorTags.h"
#include "app/FormLayout.h"
#include "app/HelpCommand.h"
#include "app/Product.h"
#include "app/StartUpFiles.h"
#include "app/WindowWiring.h"
#include "check/CheckRun.h"
#include "check/SaveResultsCommands.h"
#include "folders/AddFoldersCommand.h"
#include "lists/AddFilesCommand.h"
#include "lists/DropIntake.h"
#include "lists/ListEditing.h"
#include "lists/LoadListCommands.h"
#include "platform/FileReplacement.h"
#include "platform/FileSystem.h"
#include "platform/RuntimeError.h"
#include "platform/SettingsStore.h"
#include "platform/SmallFile.h"
#include "platform/qt/BlockedClose.h"
#include "platform/qt/PathListView.h"
#include "platform/qt/PointerImage.h"
#include "platform/qt/QtListPointer.h"
#include "samples/SampleCommands.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace tally {
namespace {

QFont arialBold(double points) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

}  // namespace

// The window is a frame to a screen reader, as every application's main window is; a
// plain QWidget would be a "filler".
static QAccessibleInterface* WindowAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String(MainWindow::staticMetaObject.className()))
        if (auto* window = qobject_cast<MainWindow*>(object)) return new QAccessibleWidget(window, QAccessible::Window);
    return nullptr;
}

QRect CentredOn(QSize window, const QRect& available) {
    // A window larger than the screen keeps its top-left corner, with the title bar, on it.
    const int left = available.left() + std::max(0, (available.width() - window.width()) / 2);
    const int top = available.top() + std::max(0, (available.height() - window.height()) / 2);
    return QRect(QPoint(left, top), window);
}

Opening OpeningIn(QSize defaultSize, QSize layoutMinimum, const QRect& available, const QMargins& frame) {
    const QSize room = available.size().shrunkBy(frame).expandedTo(QSize(1, 1));
    const QSize minimum = layoutMinimum.boundedTo(room);
    const QSize size = defaultSize.boundedTo(room).expandedTo(minimum);
    const QRect outer = CentredOn(size.grownBy(frame), available);
    return {size, minimum, outer.topLeft()};
}

MainWindow::MainWindow(Platform platform, QWidget* parent)
    : QWidget(parent),
      platform_(std::move(platform)),
      pointer_(*this),
      boxReporter_(platform_.messages),
      reporter_(boxReporter_),
      listFileDialog_(platform_.dialog, platform_.settings,
                      [this](ListFormat chosen) { context_->listFormat = chosen; }) {
    static const bool accessible = (QAccessible::installFactory(&WindowAccessible), true);
    (void)accessible;
    buildControls();
    context_ = std::make_unique<CommandContext>(CommandContext{
        *lists_.at(1), *lists_.at(2), *lists_.at(3), *lists_.at(4), platform_.messages,
        listFileDialog_, platform_.folderBrowser, platform_.shell, platform_.settings,
        platform_.fs, platform_.yield, pointer_, reporter_, platform_.applicationPath,
        SetAppTitle()});
    context_->listsSayTheirFormat = true;
    filesPointer_ = std::make_unique<QtListPointer>(*lists_.at(1));
    filesDrag_ = std::make_unique<FilesListDrag>(*lists_.at(1), pointer_, *filesPointer_,
                                                 platform_.applicationPath + "/drag.ico");
    connectCommands();
    connectListGestures();
    // A report or question is up: closing the window ends the program all the same, as
    // closing it in the middle of a command does (a box is only ever up in one).
    blockedClose_ = std::make_unique<BlockedClose>(*this, [this] {
        if (runningCommands_ > 0) endMidCommand();
    });
}

MainWindow::~MainWindow() = default;

int MainWindow::twipsToPixels(int twips) const {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return static_cast<int>(twips * dpi / 1440.0 + 0.5);
}

void MainWindow::buildControls() {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(arialBold(9));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setMouseTracking(true);

    std::vector<std::pair<int, QWidget*>> tabOrder;
    for (const auto& place : layout::kLists) {
        auto* view = new PathListView(this);
        view->setObjectName(QStringLiteral("ListView%1").arg(place.number));
        view->setFont(arialBold(9));
        const QRect atDefault(twipsToPixels(place.left), twipsToPixels(place.top),
                              twipsToPixels(place.width), twipsToPixels(place.height));
        view->setGeometry(atDefault);
        layout_.addList(view, atDefault);
        view->setAccessibleName(QString::fromUtf8(place.header).trimmed());
        lists_[place.number] = view;
        tabOrder.emplace_back(place.tab, view);
    }
    lists_.at(1)->setToolTip(QString::fromUtf8(layout::kFilesListToolTip));

    for (const auto& place : layout::kButtons) {
        auto* button = new QPushButton(QString::fromUtf8(place.caption), this);
        button->setObjectName(QStringLiteral("PushButton%1").arg(place.number));
        button->setFont(arialBold(11.25));
        const QRect atDefault(twipsToPixels(place.left), twipsToPixels(place.top),
                              twipsToPixels(place.width), twipsToPixels(place.height));
        button->setGeometry(atDefault);
        layout_.addButton(button, atDefault);
        if (const char* name = layout::AccessibleName(place.number))
            button->setAccessibleName(QString::fromUtf8(name));
        button->setMouseTracking(true);
        button->installEventFilter(this);
        // A focused command button is pressed by Enter and Return as well as by Space.
        button->setAutoDefault(true);
        buttons_[place.number] = button;
        tabOrder.emplace_back(place.tab, button);
    }
    std::sort(tabOrder.begin(), tabOrder.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
    layoutMinimum_ = layout_.minimumSize(defaultSize(), twipsToPixels(layout::kMinimumListHeightTwips),
                                         layout::kMinimumWidthShare);
    setMinimumSize(layoutMinimum_);
    openOnScreen();
}

QSize MainWindow::defaultSize() const {
    return QSize(twipsToPixels(layout::kClientWidthTwips), twipsToPixels(layout::kClientHeightTwips));
}

void MainWindow::openOnScreen() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        resize(defaultSize());
        return;
    }
    // The work area, not the screen: a panel may take a part of it.
    const Opening opening = OpeningIn(defaultSize(), layoutMinimum_, screen->availableGeometry(), frameMargins());
    setMinimumSize(opening.minimum);
    resize(opening.size);
    move(opening.topLeft);
}

QMargins MainWindow::frameMargins() const {
    if (isVisible() && frameGeometry() != geometry())
        return QMargins(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                        frameGeometry().right() - geometry().right(),
                        frameGeometry().bottom() - geometry().bottom());
    // Before the window manager has framed the window: a title bar and thin borders, as
    // most draw them, where there can be a window manager at all.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return {};
    const int border = twipsToPixels(60), title = twipsToPixels(450);
    return QMargins(border, title, border, border);
}

void MainWindow::keepInsideWorkArea() {
    const QScreen* screen = this->screen();
    if (!screen || isMaximized() || isFullScreen()) return;
    const QRect available = screen->availableGeometry();
    const QRect frame = frameGeometry();
    if (available.contains(frame)) return;
    QRect inside = frame;
    inside.moveLeft(std::max(available.left(), std::min(frame.left(), available.right() + 1 - frame.width())));
    inside.moveTop(std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - frame.height())));
    if (inside.topLeft() != frame.topLeft()) move(inside.topLeft());
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::Show && !settling_) {
        // The window manager places and frames the window after it is mapped, where the
        // program no longer decides: for a moment after, a place that leaves the work area
        // (the frame not counted, a panel ignored) is corrected.
        settling_ = true;
        QTimer::singleShot(1500, this, [this] { settling_ = false; });
    }
    return QWidget::event(event);
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (settling_) keepInsideWorkArea();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    // A window manager keeps the window at its minimum size or above; without one the
    // controls below that size keep their places at it, cut off at the window's edge.
    layout_.apply(defaultSize(), event->size().expandedTo(minimumSize()));
    QWidget::resizeEvent(event);
    if (settling_) keepInsideWorkArea();
}

void MainWindow::runCommand(const std::function<void(CommandContext&)>& command,
                            ListFileTypes types) {
    RunWindowCommand(command, types, *context_, listFileDialog_, reporter_, runningCommands_);
}

void MainWindow::connectCommands() {
    for (const auto& [number, command] : kButtonCommands) {
        const ListFileTypes types = ButtonFileTypes(number);
        connect(buttons_.at(number), &QPushButton::clicked, this,
                [this, command = command, types] { runCommand(command, types); });
    }
}

void MainWindow::connectListGestures() {
    PathListView& files = *lists_.at(1);
    PathListView& folders = *lists_.at(2);
    PathListView& exist = *lists_.at(3);
    PathListView& missing = *lists_.at(4);

    ConnectListGestures(files, folders, exist, missing, pointer_, *filesDrag_);

    files.enableFileDrops();
    files.hooks.dropFiles = [this](const std::vector<std::string>& paths) {
        runCommand([&paths](CommandContext& ctx) { TakeInDrop(ctx, paths); });
    };
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The pointer-move handler of every command button: the hand, unless a command runs.
    if (event->type() == QEvent::MouseMove && qobject_cast<QPushButton*>(watched) &&
        !pointer_.busy())
        pointer_.set(pointer::Custom);
    return QWidget::eventFilter(watched, event);
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
    // Form_MouseMove: the window's bare surface. Moves that a button or list left
    // unhandled come here too and are not the surface's.
    if (!childAt(event->position().toPoint()) && !pointer_.busy()) pointer_.set(pointer::Default);
    QWidget::mouseMoveEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // Closing ends the program at once. A command that yields is still on the stack below
    // this event; returning to it would go on working for a window that is gone.
    if (runningCommands_ > 0) endMidCommand();
}

void MainWindow::endMidCommand() {
    DiscardUnfinishedReplacements();
    std::_Exit(0);
}

void MainWindow::applySkin(const std::string& skinFile) {
    // Only a regular file counts as the skin: a FIFO or a device there would keep the
    // start-up waiting for it.
    if (!IsRegularFile(skinFile)) return;
    QPalette buttonFace = palette();
    buttonFace.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    setPalette(buttonFace);
    skin_.loadSkin(skinFile, "");
    skin_.setOptions(skin_.options() | 1);
    skin_.setApplyColors(true);
    skin_.setApplyMetrics(true);
    skin_.applyWindow(this);
}

void MainWindow::loadCustomPointer(const std::string& pointerFile) {
    const std::optional<QCursor> image = LoadPointerImage(pointerFile);
    if (!image) throw RuntimeError(481, "Invalid picture");
    pointer_.setCustomCursor(*image);
}

void MainWindow::formLoad() {
    const FoldingErrorReporter::Command fold(reporter_);
    ErrorTrap trap(tags::FormLoad, reporter_);
    CommandContext& ctx = *context_;
    TakeUpStartUpFiles(
        trap, ctx, platform_.random, [&](const std::string& file) { applySkin(file); },
        [&](const std::string& file) { loadCustomPointer(file); });
    trap.step(126, [&] { setWindowTitle(QString::fromUtf8(kProductName)); });
    trap.step(126, [&] { setWindowIcon(ApplicationIcon()); });
    trap.step(126, [&] { ctx.appTitle = SetAppTitle(); });

    int label = 128;
    for (int number : {1, 2, 3, 4}) {
        const auto* place = std::find_if(std::begin(layout::kLists), std::end(layout::kLists),
                                         [number](const auto& p) { return p.number == number; });
        PathListView& view = *lists_.at(number);
        trap.step(label, [&] { view.pathModel().setHeader(QString::fromUtf8(place->header)); });
        trap.step(label + 2, [&] { view.setColumn(QString::fromUtf8(place->header),
                                                  twipsToPixels(layout::kColumnWidthTwips)); });
        label += 4;
    }
}

}  // namespace tally
