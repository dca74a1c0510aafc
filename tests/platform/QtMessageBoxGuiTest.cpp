/*
 * Checks where the message box appears and how it wraps text. For a long path and a long sentence,
 * with the parent window at several places, the box's frame must lie inside the available area of
 * the parent's screen, and every label line must fit the label's width. WhenTheBoxShows runs these
 * checks while the box is up, so it is armed before show, and looked proves the checks ran by the
 * time show returns.
 */
#include "platform/qt/QtMessageBox.h"
#include "support/BoxWatch.h"

#include <QLabel>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace tally {
namespace {

using testing::WhenTheBoxShows;

// A box is placed once it has its size: wholly inside the available area of the screen
// that holds its window, wherever that window stands, its text broken to fit.
TEST(QtMessageBox, TheBoxLiesWhollyOnTheScreenWithEveryLineInside) {
    // The path is 5 + 200 + 1 + 94 = 300 bytes with no spaces, so it cannot be wrapped at word
    // breaks and must be broken inside the word.
    const std::string longPath = "/srv/" + std::string(200, 'd') + "/" + std::string(94, 'e');
    const std::string question = "Are you sure you wish to overwrite " + longPath + " ?";
    const std::string words(40, ' ');
    const struct {
        const char* name;
        std::string text;
        QPoint windowAt;
    } cases[] = {
        {"a 300-byte path, window in the middle", question, {300, 300}},
        {"a 300-byte path, window at the right edge", question, {1500, 900}},
        {"a 300-byte path, window at the top left", question, {0, 0}},
        {"a long sentence", "Would you like this software to open the folder where these sample "
                            "files are stored (so that you can view them before working with them)? "
                            "Would you like this software to open the folder where these sample files?",
         {1400, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(200, 100);
        // Windows at the right edge and at the top left push the box against the screen bounds,
        // where placing it beside its window would spill off the screen.
        window.move(c.windowAt);
        window.show();
        const QRect available = window.screen()->availableGeometry();
        QtMessageBox messages;
        messages.setParent(&window);
        bool looked = false;
        WhenTheBoxShows([&](QMessageBox& box) {
            looked = true;
            EXPECT_TRUE(available.contains(box.frameGeometry()))
                << box.frameGeometry().x() << "," << box.frameGeometry().y() << " "
                << box.frameGeometry().width() << "x" << box.frameGeometry().height();
            const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            ASSERT_NE(label, nullptr);
            const QFontMetrics metrics(label->font());
            QString joined;
            for (const QString& line : label->text().split(QLatin1Char('\n'))) {
                EXPECT_LE(metrics.horizontalAdvance(line), label->contentsRect().width()) << line.toStdString();
                joined += line;
            }
            // Broken into lines, nothing of the text is lost.
            EXPECT_EQ(joined.remove(QLatin1Char(' ')), QString::fromStdString(c.text).remove(QLatin1Char(' ')));
        });
        messages.show(c.text, "Caption", MessageButtons::YesNo, MessageIcon::None);
        EXPECT_TRUE(looked);
    }
}

}  // namespace
}  // namespace tally
