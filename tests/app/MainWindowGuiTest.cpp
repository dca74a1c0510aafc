#include "app/FormLayout.h"
#include "app/Product.h"
#include "support/TempTree.h"
#include "support/TestWindow.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

namespace tally {
namespace {

using testing::TempTree;
using testing::TestWindow;
using Texts = std::vector<std::string>;

QRect twipsRect(int left, int top, int width, int height) {
    // 15 twips a pixel at the offscreen screen's 96 DPI.
    return QRect(left / 15, top / 15, (width + 7) / 15, (height + 7) / 15);
}

TEST(MainWindow, ControlsStandWhereTheLayoutPutsThem) {
    TestWindow t;
    t.window.formLoad();
    MainWindow& w = t.window;
    EXPECT_EQ(w.size(), QSize(1064, 466));
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8(kProductName));
    EXPECT_EQ(w.context().appTitle, "Lorvane Tally Desk for Marked Path");
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint);

    for (const auto& place : layout::kButtons) {
        SCOPED_TRACE(place.caption);
        QPushButton* button = w.button(place.number);
        EXPECT_EQ(button->text(), QString::fromUtf8(place.caption));
        EXPECT_EQ(button->geometry(), twipsRect(place.left, place.top, place.width, place.height));
        EXPECT_EQ(button->font().family(), QStringLiteral("Arial"));
        EXPECT_TRUE(button->font().bold());
        EXPECT_DOUBLE_EQ(button->font().pointSizeF(), 11.25);
    }
    for (const auto& place : layout::kLists) {
        SCOPED_TRACE(place.header);
        PathListView& list = t.list(place.number);
        EXPECT_EQ(list.geometry(), twipsRect(place.left, place.top, place.width, place.height));
        EXPECT_EQ(list.model()->headerData(0, Qt::Horizontal).toString(), QString::fromUtf8(place.header));
        EXPECT_EQ(list.header()->sectionSize(0), 467);
        EXPECT_EQ(list.font().pointSizeF(), 9.0);
        EXPECT_EQ(list.model()->columnCount(), 1);
    }
    EXPECT_EQ(t.list(1).toolTip(), QString::fromUtf8(layout::kFilesListToolTip));
    EXPECT_TRUE(t.list(2).toolTip().isEmpty());
    EXPECT_TRUE(t.list(1).acceptDrops());
    EXPECT_FALSE(t.list(2).acceptDrops());
}

TEST(MainWindow, TabOrderFollowsTheLayout) {
    TestWindow t;
    std::vector<std::pair<int, QString>> expected;
    for (const auto& p : layout::kButtons) expected.emplace_back(p.tab, QStringLiteral("PushButton%1").arg(p.number));
    for (const auto& p : layout::kLists) expected.emplace_back(p.tab, QStringLiteral("ListView%1").arg(p.number));
    std::sort(expected.begin(), expected.end());
    QWidget* widget = &t.list(1);
    for (const auto& [tab, name] : expected) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(widget->objectName().toStdString(), name.toStdString());
        // Skip the lists' own inner widgets (viewports, scroll bars, headers).
        do widget = widget->nextInFocusChain();
        while (!widget->objectName().startsWith(QLatin1String("PushButton")) &&
               !widget->objectName().startsWith(QLatin1String("ListView")) && widget != &t.list(1));
    }
}

TEST(MainWindow, StartCheckingFillsBothResultListsFromTheInputLists) {
    TempTree tree;
    TestWindow t;
    t.window.formLoad();
    t.list(1).appendMany({tree.file("a.txt"), tree.path("b.txt")});
    t.list(2).appendMany({tree.folder("d") + "/", tree.path("a.txt")});

    t.press(4);

    EXPECT_EQ(t.shown(3), (Texts{tree.path("a.txt"), tree.path("d/")}));
    EXPECT_EQ(t.shown(4), (Texts{tree.path("b.txt"), tree.path("a.txt")}));
    EXPECT_EQ(t.messages.texts(), Texts{"Done."});
    EXPECT_EQ(t.messages.shown[0].caption, "Lorvane Tally Desk for Marked Path");
    EXPECT_EQ(t.window.pointer().value(), pointer::Default);

    t.list(1).clear();
    t.list(2).clear();
    t.press(4);
    EXPECT_EQ(t.messages.texts().back(), "No files or folders added.");
}

TEST(MainWindow, ClearButtonsEmptyTheirListsAndOnlyTheFilesListWaitsWhileBusy) {
    for (bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "busy" : "idle");
        TestWindow t;
        for (int n = 1; n <= 4; ++n) t.list(n).appendMany({"/one", "/two"});
        if (busy) t.window.pointer().set(pointer::Busy);
        for (int button : {11, 13, 9, 2}) t.press(button);
        EXPECT_EQ(t.shown(1).size(), busy ? 2u : 0u);
        for (int n = 2; n <= 4; ++n) EXPECT_TRUE(t.shown(n).empty());
        EXPECT_TRUE(t.messages.shown.empty());
    }
}

QPoint entryCentre(PathListView& list, int index) {
    QCoreApplication::processEvents();
    return list.visualRect(list.model()->index(index - 1, 0)).center();
}

TEST(MainWindow, RemovalGesturesActOnTheSelectedEntryUnlessBusy) {
    TestWindow t;
    t.window.show();
    for (int n = 1; n <= 4; ++n) t.list(n).appendMany({"/a", "/b", "/c"});

    // Files list: double-click.
    QTest::mouseDClick(t.list(1).viewport(), Qt::LeftButton, {}, entryCentre(t.list(1), 2));
    EXPECT_EQ(t.shown(1), (Texts{"/a", "/c"}));
    // Folders list: Delete key, with Shift held too.
    t.list(2).select(1);
    QTest::keyClick(&t.list(2), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(t.shown(2), (Texts{"/b", "/c"}));
    QTest::keyClick(&t.list(2), Qt::Key_A);
    EXPECT_EQ(t.shown(2).size(), 2u);
    // Exist list: a single click.
    QTest::mouseClick(t.list(3).viewport(), Qt::LeftButton, {}, entryCentre(t.list(3), 3));
    EXPECT_EQ(t.shown(3), (Texts{"/a", "/b"}));
    // Missing list: no gesture removes anything.
    QTest::mouseDClick(t.list(4).viewport(), Qt::LeftButton, {}, entryCentre(t.list(4), 1));
    t.list(4).select(1);
    QTest::keyClick(&t.list(4), Qt::Key_Delete);
    EXPECT_EQ(t.shown(4).size(), 3u);

    // While a command runs (the hourglass), nothing is removed.
    t.window.pointer().set(pointer::Busy);
    QTest::mouseDClick(t.list(1).viewport(), Qt::LeftButton, {}, entryCentre(t.list(1), 1));
    QTest::mouseClick(t.list(3).viewport(), Qt::LeftButton, {}, entryCentre(t.list(3), 1));
    EXPECT_EQ(t.shown(1).size(), 2u);
    EXPECT_EQ(t.shown(3).size(), 2u);
}

TEST(MainWindow, HelpNamesTheContactPage) {
    TestWindow t;
    t.window.formLoad();
    t.press(7);
    ASSERT_EQ(t.messages.shown.size(), 1u);
    EXPECT_EQ(t.messages.shown[0].text,
              "Questions? Please contact Team Quorvanta at https://www.quorvanta.example/contact");
    EXPECT_EQ(t.messages.shown[0].caption, "Lorvane Tally Desk for Marked Path");
    EXPECT_EQ(t.messages.shown[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(t.messages.shown[0].icon, MessageIcon::None);
}

TEST(MainWindow, PointerShowsTheHandOverButtonsAndKeepsTheHourglass) {
    TestWindow t;
    t.window.show();
    QPushButton* button = t.window.button(4);
    QTest::mouseMove(button, button->rect().center());
    QMouseEvent overButton(QEvent::MouseMove, QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)),
                           Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &overButton);
    EXPECT_EQ(t.window.pointer().value(), pointer::Custom);

    QMouseEvent overSurface(QEvent::MouseMove, QPointF(2, 2), t.window.mapToGlobal(QPointF(2, 2)),
                            Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&t.window, &overSurface);
    EXPECT_EQ(t.window.pointer().value(), pointer::Default);

    QApplication::sendEvent(button, &overButton);
    QMouseEvent overList(QEvent::MouseMove, QPointF(5, 5), QPointF(200, 200), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(t.list(4).viewport(), &overList);
    EXPECT_EQ(t.window.pointer().value(), pointer::Default);

    t.window.pointer().set(pointer::Busy);
    for (QWidget* target : {static_cast<QWidget*>(button), static_cast<QWidget*>(&t.window),
                            t.list(2).viewport()}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), target->mapToGlobal(QPointF(3, 3)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        EXPECT_EQ(t.window.pointer().value(), pointer::Busy);
    }
}

TEST(FormLoad, OpensTheHomePageOnlyOnADrawOfSeven) {
    const struct {
        double fraction;
        bool opens;
    } cases[] = {{0.06, true}, {0.0699, true}, {0.07, false}, {0.05, false}, {0.0, false}, {0.9999, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fraction);
        TestWindow t("/nonexistent", c.fraction);
        t.window.formLoad();
        EXPECT_EQ(t.shell.webPages, c.opens ? Texts{kHomePage} : Texts{});
        EXPECT_EQ(t.random.seeds, 1);
        EXPECT_TRUE(t.messages.shown.empty());
    }
}

TEST(FormLoad, SkinsTheWindowOnlyWhenTheSkinFileIsThere) {
    TempTree tree;
    tree.file("x/o.cjs", "QPushButton { color: #123456; }");
    TestWindow skinned(tree.root());
    skinned.window.formLoad();
    EXPECT_EQ(skinned.window.styleSheet(), QStringLiteral("QPushButton { color: #123456; }"));
    EXPECT_EQ(skinned.window.palette().color(QPalette::Window),
              QApplication::palette().color(QPalette::Button));

    TestWindow plain("/nonexistent");
    plain.window.formLoad();
    EXPECT_TRUE(plain.window.styleSheet().isEmpty());
    EXPECT_EQ(plain.window.palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_TRUE(plain.messages.shown.empty());
}

// A settings store whose reads fail, and a pointer file that is no picture: each failing
// step is reported with its own line, and start-up goes on to title the window.
class FailingSettings : public testing::MemorySettingsStore {
public:
    std::string getSetting(const std::string&, const std::string&, const std::string&,
                           const std::string&) override {
        throw RuntimeError(75, "Settings unreadable");
    }
};

TEST(FormLoad, EachFailingStepGetsItsOwnReportAndStartUpGoesOn) {
    TempTree tree;
    tree.file("HAND-M.CUR", "this is no cursor");
    FailingSettings settings;
    testing::FakePlatform fakes;
    Platform platform = fakes.platform(tree.root());
    MainWindow window(Platform{platform.messages, platform.dialog, platform.folderBrowser, platform.shell,
                               settings, platform.fs, platform.yield, platform.random, tree.root()});
    testing::FakeMessageBox& messages = fakes.messages;

    window.formLoad();

    const std::string tag = "in Lorvane_Tally_Desk_Marked2021/08/31.Form1.Form_Load ";
    const std::string request = "\r\rPlease email screenshot of this message to support@quorvanta.example";
    EXPECT_EQ(messages.texts(), (Texts{
                                    "Invalid picture\r\n" + tag + "at line 106" + request,
                                    "Settings unreadable\r\n" + tag + "at line 108" + request,
                                    "Settings unreadable\r\n" + tag + "at line 124" + request,
                                }));
    for (const auto& shown : messages.shown) {
        EXPECT_EQ(shown.caption, "Application Error");
        EXPECT_EQ(shown.icon, MessageIcon::Exclamation);
    }
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8(kProductName));
    EXPECT_EQ(window.list(4)->model()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("Results - These do not exist:"));
}

}  // namespace
}  // namespace tally
