#include "platform/qt/QtMessageBox.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace tally {
namespace {

// QLabel breaks lines at LF only; the program's texts use CR LF and lone CR.
QString shownText(const std::string& text) {
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

// A word wider than `width` (a long path) in pieces that fit, each ending after a "/"
// where one falls late enough, else where the width runs out.
QStringList brokenWord(const QString& word, const QFontMetrics& metrics, int width) {
    QStringList pieces;
    QString rest = word;
    while (metrics.horizontalAdvance(rest) > width) {
        qsizetype fits = 1;
        while (fits < rest.size() && metrics.horizontalAdvance(rest.left(fits + 1)) <= width) ++fits;
        const qsizetype slash = rest.lastIndexOf(QLatin1Char('/'), fits - 1);
        const qsizetype cut = slash >= fits / 2 ? slash + 1 : fits;
        pieces << rest.left(cut);
        rest = rest.mid(cut);
    }
    pieces << rest;
    return pieces;
}

// Breaks the lines wider than `width` at blanks, and a word wider than that inside it.
QString wrappedAtBlanks(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString current;
        for (const QString& whole : line.split(QLatin1Char(' '))) {
            QStringList pieces = brokenWord(whole, metrics, width);
            const QString word = pieces.takeLast();
            for (const QString& piece : pieces) {
                if (!current.isEmpty()) lines << current;
                lines << piece;
                current.clear();
            }
            const QString longer = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
            if (!current.isEmpty() && metrics.horizontalAdvance(longer) > width) {
                lines << current;
                current = word;
            } else {
                current = longer;
            }
        }
        lines << current;
    }
    return lines.join(QLatin1Char('\n'));
}

// The screen that holds the box's window, or the primary one.
const QScreen* screenOf(const QWidget* parent) {
    return parent && parent->window()->screen() ? parent->window()->screen()
                                                : QGuiApplication::primaryScreen();
}

// QMessageBox sizes itself by rules of its own, from half the screen's width on: it wraps
// longer texts at about 500 pixels, wherever the text allows a break (inside "at line
// 108", after "https://"), and on a small screen anywhere. This box takes lines already
// broken to fit the screen, is made wide enough for the widest of them, and is placed
// once its size is known, before it is mapped: a window manager places a window when it
// maps it, and a move asked for later races with that (under openbox a wide box then
// opened now and then at a place computed for a narrower one, half off the screen).
class FittedMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

    void setFittedText(const QString& text) {
        ensurePolished();
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!label) {
            setText(text);
            return;
        }
        const QFontMetrics metrics(label->font());
        const QScreen* screen = screenOf(parentWidget());
        const int limit = screen ? std::max(200, screen->availableGeometry().width() * 9 / 10 - 120) : 800;
        const QString wrapped = wrappedAtBlanks(text, metrics, limit);
        setText(wrapped);
        int widest = 0;
        for (const QString& line : wrapped.split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        label->setMinimumWidth(std::min(widest + 1, limit));
    }

    /// Gives the box its final size and place before it is shown: QMessageBox settles its
    /// size only while shown, so it is shown once where nothing is drawn.
    void prepare() {
        setAttribute(Qt::WA_DontShowOnScreen, true);
        show();
        QCoreApplication::sendPostedEvents(this, QEvent::LayoutRequest);
        fit();
        hide();
        setAttribute(Qt::WA_DontShowOnScreen, false);
        // The window made for that show is never mapped; the real show makes a new one.
        destroy();
        place();
    }

protected:
    bool event(QEvent* event) override {
        const bool handled = QMessageBox::event(event);
        // QMessageBox gives itself a fixed size when it shows and whenever its layout
        // changes; widen it again where that is narrower than its text.
        if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest) {
            const QSize before = size();
            fit();
            if (event->type() == QEvent::Show) {
                settling_ = true;
                QTimer::singleShot(1500, this, [this] { settling_ = false; });
            }
            if (size() != before && isVisible()) place();
        }
        // The window manager frames and may move the box once it maps it: a place that
        // leaves the work area is corrected while it settles.
        if (event->type() == QEvent::Move && settling_ && isVisible()) keepInside();
        return handled;
    }

private:
    QMargins frame() const {
        return QMargins(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                        frameGeometry().right() - geometry().right(),
                        frameGeometry().bottom() - geometry().bottom());
    }

    // `box` moved wholly inside the available area of the box's screen.
    static QRect inside(QRect box, const QRect& available) {
        box.moveLeft(std::max(available.left(), std::min(box.left(), available.right() + 1 - box.width())));
        box.moveTop(std::max(available.top(), std::min(box.top(), available.bottom() + 1 - box.height())));
        return box;
    }

    // Centred over the window it belongs to, then moved wholly inside the available area
    // of that window's screen (its frame too, once the window manager has told it).
    void place() {
        const QScreen* screen = screenOf(parentWidget());
        if (!screen) return;
        QRect box = QRect(QPoint(0, 0), size()).marginsAdded(frame());
        box.moveCenter(parentWidget() ? parentWidget()->window()->frameGeometry().center()
                                      : screen->availableGeometry().center());
        box = inside(box, screen->availableGeometry());
        if (box.topLeft() != pos()) move(box.topLeft());
    }

    void keepInside() {
        const QScreen* screen = screenOf(parentWidget());
        if (!screen) return;
        const QRect box = inside(frameGeometry(), screen->availableGeometry());
        if (box.topLeft() != frameGeometry().topLeft()) move(box.topLeft());
    }

    void fit() {
        QLayout* grid = layout();
        if (!grid) return;
        const int needed = grid->totalMinimumSize().width();
        if (width() >= needed) return;
        const int height = grid->hasHeightForWidth() ? grid->totalHeightForWidth(needed)
                                                     : grid->totalMinimumSize().height();
        setFixedSize(needed, height);
    }

    bool settling_ = false;
};

}  // namespace

MessageAnswer QtMessageBox::show(const std::string& text, const std::string& caption,
                                 MessageButtons buttons, MessageIcon icon) {
    FittedMessageBox box(parent_);
    box.setWindowTitle(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
    box.setTextFormat(Qt::PlainText);
    box.setIcon(icon == MessageIcon::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon);
    box.setFittedText(shownText(text));
    if (buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.prepare();
        return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.prepare();
    box.exec();
    return MessageAnswer::Ok;
}

}  // namespace tally
