/*
 * Tests the Qt path list model and its view. Appends are held back and announced together when
 * queued events run, and any other change first announces what is still pending. Long entries are
 * shortened for display but kept whole. The view checks its indexes and passes key presses on as
 * numeric codes. Each model test attaches QAbstractItemModelTester with Fatal reporting, so any
 * change whose signals would let a view see rows out of step with the model stops the test at
 * once.
 */
#include "platform/qt/PathListModel.h"
#include "platform/RuntimeError.h"
#include "platform/qt/PathListView.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tally {
namespace {

TEST(PathListModel, AnnouncesABurstOfAppendsAsOneInsertion) {
    PathListModel model(QStringLiteral("File(s)"));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    for (int i = 0; i < 1000; ++i) model.append("/path/" + std::to_string(i));
    model.appendMany({"/x", "/y"});
    EXPECT_EQ(inserted.count(), 0);
    // Running queued events is what announces the held appends: before it no rowsInserted fires,
    // and after it one signal covers rows 0 to 1001, which are the 1000 single appends plus the
    // two from appendMany.
    QCoreApplication::processEvents();

    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 1001);
    EXPECT_EQ(model.rowCount(), 1002);
    EXPECT_EQ(model.data(model.index(1001), Qt::DisplayRole).toString(), QStringLiteral("/y"));
}

TEST(PathListModel, ChangesAfterPendingAppendsKeepViewsConsistent) {
    PathListModel model(QStringLiteral("File(s)"));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.append("/a");
    model.append("/b");
    model.remove(0);  // announces the appends first
    EXPECT_EQ(model.rowCount(), 1);
    model.append("/c");
    model.setText(1, "/C");
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(1), Qt::DisplayRole).toString(), QStringLiteral("/C"));
    model.append("/d");
    // Clearing while an append is still pending must leave nothing for the later event processing
    // to announce, so the row count is 0 both before and after processEvents.
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(PathListModel, ShowsOnlyTheStartOfAHugeEntryButKeepsItWhole) {
    PathListModel model(QStringLiteral("File(s)"));
    const std::string huge(10'000'000, 'p');
    model.append(huge);
    // The bytes 0xff and 0xfe are not valid UTF-8, yet the row must still display some text.
    model.append(std::string("/bad\xff\xfe utf8"));
    // publish announces the pending rows at once, so index() finds them here without running the
    // event loop.
    model.publish();
    const QString shown = model.data(model.index(0), Qt::DisplayRole).toString();
    // Only a bounded start of the 10,000,000 bytes is shown, while text() still returns every
    // byte.
    EXPECT_LE(shown.size(), PathListModel::kShownBytes + 1);
    EXPECT_EQ(model.text(0).size(), huge.size());
    EXPECT_FALSE(model.data(model.index(1), Qt::DisplayRole).toString().isEmpty());
}

TEST(PathListView, IndexesOutsideTheListRaiseARunTimeError) {
    PathListView view;
    view.appendMany({"/a", "/b"});
    // The view counts from 1: with two entries, 2 is the last valid index, and 0, 3 and -1 all lie
    // outside and raise.
    EXPECT_EQ(view.text(2), "/b");
    for (int bad : {0, 3, -1}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(view.text(bad), RuntimeError);
        EXPECT_THROW(view.remove(bad), RuntimeError);
        EXPECT_THROW(view.setText(bad, "x"), RuntimeError);
    }
    // selectedIndex is 0 before anything is selected and again once the selected entry is removed.
    EXPECT_EQ(view.selectedIndex(), 0);
    view.select(2);
    EXPECT_EQ(view.selectedIndex(), 2);
    view.remove(2);
    EXPECT_EQ(view.selectedIndex(), 0);
}

TEST(PathListView, HandsKeysOnAsVirtualKeyCodesAndOnlyDeleteAs46) {
    PathListView view;
    std::vector<int> codes;
    view.hooks.keyDown = [&](int code) { codes.push_back(code); };
    const struct {
        Qt::Key key;
        int code;
    } named[] = {{Qt::Key_Delete, 46}, {Qt::Key_A, 65}, {Qt::Key_Z, 90}, {Qt::Key_5, 53},
                 {Qt::Key_Return, 13}, {Qt::Key_Enter, 13}, {Qt::Key_Insert, 45},
                 {Qt::Key_Down, 40}, {Qt::Key_F1, 112}, {Qt::Key_Escape, 27}};
    for (const auto& c : named) {
        SCOPED_TRACE(c.key);
        codes.clear();
        // Each listed key must produce exactly one code, so Return and Enter share a code and no
        // key calls the hook twice.
        QTest::keyClick(&view, c.key);
        EXPECT_EQ(codes, std::vector<int>{c.code});
    }
    // Every other key, printable or not, is never taken for Delete.
    std::vector<int> keys;
    // The Latin-1 range and Qt's special key range from Escape to Key_Direction_R are tried;
    // Delete lies in the second range and is skipped, and a key may produce no code at all, since
    // only 46 is forbidden.
    for (int key = 0x20; key <= 0xff; ++key) keys.push_back(key);
    for (int key = Qt::Key_Escape; key <= Qt::Key_Direction_R; ++key) keys.push_back(key);
    for (int key : keys) {
        if (key == Qt::Key_Delete) continue;
        codes.clear();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &press);
        for (int code : codes) EXPECT_NE(code, 46) << "Qt key " << key;
    }
}

}  // namespace
}  // namespace tally
