/*
 * Places Qt lists and buttons through a LayoutGrowth built from their default rectangles, then
 * gives every button the largest common caption size at which each caption fits. apply matches
 * widgets to growth_ by index, so each add must go to both in the same order. Each control's font
 * when added counts as its default, and every new font starts from it, so shrinking and then
 * growing the window restores the captions.
 */
#include "app/qt/GrowingLayout.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace tally {
namespace {

// A caption is never made smaller than this to fit its button.
constexpr double kSmallestCaptionPoints = 7.0;

LayoutBox BoxOf(const QRect& rect) { return {rect.left(), rect.top(), rect.width(), rect.height()}; }
QRect RectOf(const LayoutBox& box) { return QRect(box.left, box.top, box.width, box.height); }

}  // namespace

void GrowingLayout::addList(QWidget* list, QRect atDefault) {
    lists_.push_back({list, atDefault, list->font()});
    growth_.addList(BoxOf(atDefault));
}

void GrowingLayout::addButton(QPushButton* button, QRect atDefault) {
    buttons_.push_back({button, atDefault, button->font()});
    growth_.addButton(BoxOf(atDefault));
}

double GrowingLayout::fittingPoints(const QPushButton& button, const Control& atDefault) {
    QFont font = atDefault.font;
    // At or above its default width a button keeps its default font size; captions shrink only in
    // narrowed buttons.
    if (button.width() >= atDefault.atDefault.width()) return font.pointSizeF();
    // The room the style leaves for the caption inside the button.
    QStyleOptionButton option;
    option.initFrom(&button);
    // The button's size for empty contents is its frame and margins; what is left of its width is
    // the room for the caption.
    const int frame =
        button.style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(0, 0), &button).width();
    const int room = button.width() - frame;
    while (font.pointSizeF() > kSmallestCaptionPoints &&
           QFontMetrics(font).horizontalAdvance(button.text()) > room)
        font.setPointSizeF(font.pointSizeF() - 0.25);
    return font.pointSizeF();
}

void GrowingLayout::apply(QSize defaultSize, QSize size) const {
    const LayoutSize extra{size.width() - defaultSize.width(), size.height() - defaultSize.height()};
    for (std::size_t n = 0; n < lists_.size(); ++n) lists_[n].widget->setGeometry(RectOf(growth_.listPlace(n, extra)));
    for (std::size_t n = 0; n < buttons_.size(); ++n)
        buttons_[n].widget->setGeometry(RectOf(growth_.buttonPlace(n, extra)));
    // One size for every caption, so that the buttons still look alike.
    double points = 0;
    for (const Control& button : buttons_) {
        const double fits = fittingPoints(static_cast<const QPushButton&>(*button.widget), button);
        // A zero marks that no button has been taken yet; after that the smallest fit wins, so
        // fits of 11.25, 9.5 and 10 give 9.5.
        points = points > 0 ? std::min(points, fits) : fits;
    }
    for (const Control& button : buttons_) {
        QFont font = button.font;
        // The size is only ever lowered, and setFont is called only when the font changes, so a
        // resize that changes nothing re-sets no fonts.
        if (points < font.pointSizeF()) font.setPointSizeF(points);
        if (button.widget->font() != font) button.widget->setFont(font);
    }
}

QSize GrowingLayout::minimumSize(QSize defaultSize, int listHeight, double widthShare) const {
    const LayoutSize minimum = growth_.minimumSize({defaultSize.width(), defaultSize.height()}, listHeight, widthShare);
    return QSize(minimum.width, minimum.height);
}

}  // namespace tally
