#include "app/qt/GrowingLayout.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <climits>
#include <set>

namespace tally {
namespace {

// The part of `extra` that the first `before` of `parts` equal parts take: the parts add
// up to `extra` exactly, whatever its sign.
int share(int extra, int before, int parts) { return extra * before / parts; }

// A caption is never made smaller than this to fit its button.
constexpr double kSmallestCaptionPoints = 7.0;

}  // namespace

void GrowingLayout::addList(QWidget* list, QRect atDefault) {
    lists_.push_back({list, atDefault, list->font()});
}

void GrowingLayout::addButton(QPushButton* button, QRect atDefault) {
    buttons_.push_back({button, atDefault, button->font()});
}

double GrowingLayout::fittingPoints(const QPushButton& button, const Control& atDefault) {
    QFont font = atDefault.font;
    if (button.width() >= atDefault.atDefault.width()) return font.pointSizeF();
    // The room the style leaves for the caption inside the button.
    QStyleOptionButton option;
    option.initFrom(&button);
    const int frame =
        button.style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(0, 0), &button).width();
    const int room = button.width() - frame;
    while (font.pointSizeF() > kSmallestCaptionPoints &&
           QFontMetrics(font).horizontalAdvance(button.text()) > room)
        font.setPointSizeF(font.pointSizeF() - 0.25);
    return font.pointSizeF();
}

GrowingLayout::Cell GrowingLayout::cellOf(const QRect& list) const {
    std::set<int> lefts, tops;
    for (const Control& other : lists_) {
        lefts.insert(other.atDefault.left());
        tops.insert(other.atDefault.top());
    }
    return {static_cast<int>(std::distance(lefts.begin(), lefts.find(list.left()))),
            static_cast<int>(lefts.size()),
            static_cast<int>(std::distance(tops.begin(), tops.find(list.top()))),
            static_cast<int>(tops.size())};
}

QRect GrowingLayout::listPlace(const QRect& list, QSize extra) const {
    const Cell cell = cellOf(list);
    const int left = share(extra.width(), cell.column, cell.columns);
    const int right = share(extra.width(), cell.column + 1, cell.columns);
    const int top = share(extra.height(), cell.row, cell.rows);
    const int bottom = share(extra.height(), cell.row + 1, cell.rows);
    return QRect(list.left() + left, list.top() + top, list.width() + right - left,
                 list.height() + bottom - top);
}

const GrowingLayout::Control* GrowingLayout::anchorOf(const QRect& button) const {
    // The nearest list above the button in its column; failing that, the nearest below.
    const Control* above = nullptr;
    const Control* below = nullptr;
    for (const Control& list : lists_) {
        const QRect& place = list.atDefault;
        if (button.left() < place.left() || button.left() > place.right()) continue;
        if (place.bottom() < button.top()) {
            if (!above || place.bottom() > above->atDefault.bottom()) above = &list;
        } else if (!below || place.top() < below->atDefault.top()) {
            below = &list;
        }
    }
    return above ? above : below;
}

void GrowingLayout::apply(QSize defaultSize, QSize size) const {
    const QSize extra = size - defaultSize;
    for (const Control& list : lists_) list.widget->setGeometry(listPlace(list.atDefault, extra));
    for (const Control& button : buttons_) {
        const QRect& own = button.atDefault;
        const Control* anchor = anchorOf(own);
        if (!anchor) continue;
        const QRect& list = anchor->atDefault;
        const QRect now = listPlace(list, extra);
        // Narrower than at the default, the buttons over the list's width narrow with it.
        const double ratio = std::min(1.0, static_cast<double>(now.width()) / list.width());
        const int left = now.left() + static_cast<int>((own.left() - list.left()) * ratio);
        const int right = now.left() + static_cast<int>((own.right() + 1 - list.left()) * ratio);
        const int top = list.bottom() < own.top() ? now.bottom() + (own.top() - list.bottom())
                                                  : own.top();
        button.widget->setGeometry(QRect(left, top, right - left, own.height()));
    }
    // One size for every caption, so that the buttons still look alike.
    double points = 0;
    for (const Control& button : buttons_) {
        const double fits = fittingPoints(static_cast<const QPushButton&>(*button.widget), button);
        points = points > 0 ? std::min(points, fits) : fits;
    }
    for (const Control& button : buttons_) {
        QFont font = button.font;
        if (points < font.pointSizeF()) font.setPointSizeF(points);
        if (button.widget->font() != font) button.widget->setFont(font);
    }
}

QSize GrowingLayout::minimumSize(QSize defaultSize, int listHeight, double widthShare) const {
    int spareWidth = INT_MAX;
    int spareHeight = INT_MAX;
    for (const Control& list : lists_) {
        spareWidth = std::min(spareWidth, static_cast<int>(list.atDefault.width() * (1.0 - widthShare)));
        spareHeight = std::min(spareHeight, list.atDefault.height() - listHeight);
    }
    if (lists_.empty()) return defaultSize;
    const Cell cell = cellOf(lists_.front().atDefault);
    return QSize(defaultSize.width() - std::max(0, spareWidth) * cell.columns,
                 defaultSize.height() - std::max(0, spareHeight) * cell.rows);
}

}  // namespace tally
