#include "platform/qt/QtMessageBox.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>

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

// Breaks the lines wider than `width` at blanks; a word wider than that stays whole.
QString wrappedAtBlanks(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString current;
        for (const QString& word : line.split(QLatin1Char(' '))) {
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

// QMessageBox sizes itself by rules of its own, from half the screen's width on: it wraps
// longer texts at about 500 pixels, wherever the text allows a break (inside "at line
// 108", after "https://"), and on a small screen anywhere. This box takes lines already
// broken at blanks and is made wide enough for the widest of them.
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
        const QScreen* screen = parentWidget() && parentWidget()->screen() ? parentWidget()->screen()
                                                                          : QGuiApplication::primaryScreen();
        const int limit = screen ? std::max(200, screen->availableGeometry().width() * 9 / 10 - 120) : 800;
        const QString wrapped = wrappedAtBlanks(text, metrics, limit);
        setText(wrapped);
        int widest = 0;
        for (const QString& line : wrapped.split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        label->setMinimumWidth(std::min(widest + 1, limit));
    }

protected:
    bool event(QEvent* event) override {
        const bool handled = QMessageBox::event(event);
        // QMessageBox gives itself a fixed size when it shows and whenever its layout
        // changes; widen it again where that is narrower than its text.
        if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest) fit();
        return handled;
    }

private:
    void fit() {
        QLayout* grid = layout();
        if (!grid) return;
        const int needed = grid->totalMinimumSize().width();
        if (width() >= needed) return;
        const int height = grid->hasHeightForWidth() ? grid->totalHeightForWidth(needed)
                                                     : grid->totalMinimumSize().height();
        setFixedSize(needed, height);
    }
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
        return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return MessageAnswer::Ok;
}

}  // namespace tally
