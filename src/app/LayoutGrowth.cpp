/*
 * Shares a window's extra or missing size between lists set out on a grid, and moves each button
 * with the list it hangs from. cellOf finds a list's column and row from the distinct edges of all
 * lists, listPlace turns that cell into cumulative shares of the extra size, and buttonPlace
 * follows the list anchorOf picks. minimumSize works back from the tightest list.
 */
#include "app/LayoutGrowth.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <set>

namespace tally {
namespace {

// The part of `extra` that the first `before` of `parts` equal parts take: the parts add
// up to `extra` exactly, whatever its sign.
int share(int extra, int before, int parts) { return extra * before / parts; }

}  // namespace

// Column and row are the ranks of the list's left and top among the distinct edges of every list,
// so lists share a column only when their lefts are equal: with lefts {10, 300}, a list at 300 is
// column 1 of 2.
LayoutGrowth::Cell LayoutGrowth::cellOf(const LayoutBox& list) const {
    std::set<int> lefts, tops;
    for (const LayoutBox& other : lists_) {
        lefts.insert(other.left);
        tops.insert(other.top);
    }
    return {static_cast<int>(std::distance(lefts.begin(), lefts.find(list.left))),
            static_cast<int>(lefts.size()),
            static_cast<int>(std::distance(tops.begin(), tops.find(list.top))),
            static_cast<int>(tops.size())};
}

LayoutBox LayoutGrowth::listPlace(const LayoutBox& list, LayoutSize extra) const {
    const Cell cell = cellOf(list);
    // Both edges come from cumulative shares, so neighbours meet without gaps: extra width 10 over
    // 3 columns gives edges 0, 3, 6, 10, widths 3, 3, 4.
    const int left = share(extra.width, cell.column, cell.columns);
    const int right = share(extra.width, cell.column + 1, cell.columns);
    const int top = share(extra.height, cell.row, cell.rows);
    const int bottom = share(extra.height, cell.row + 1, cell.rows);
    return {list.left + left, list.top + top, list.width + right - left, list.height + bottom - top};
}

const LayoutBox* LayoutGrowth::anchorOf(const LayoutBox& button) const {
    // The nearest list above the button in its column; failing that, the nearest below.
    const LayoutBox* above = nullptr;
    const LayoutBox* below = nullptr;
    for (const LayoutBox& list : lists_) {
        // A list counts as the button's column only when its span holds the button's left edge.
        if (button.left < list.left || button.left >= list.right()) continue;
        if (list.bottom() <= button.top) {
            if (!above || list.bottom() > above->bottom()) above = &list;
        } else if (!below || list.top < below->top) {
            below = &list;
        }
    }
    return above ? above : below;
}

LayoutBox LayoutGrowth::buttonPlace(std::size_t n, LayoutSize extra) const {
    const LayoutBox& own = buttons_.at(n);
    const LayoutBox* anchor = anchorOf(own);
    // A button over no list keeps its default place.
    if (!anchor) return own;
    const LayoutBox& list = *anchor;
    const LayoutBox now = listPlace(list, extra);
    // Narrower than at the default, the buttons over the list's width narrow with it.
    const double ratio = std::min(1.0, static_cast<double>(now.width) / list.width);
    const int left = now.left + static_cast<int>((own.left - list.left) * ratio);
    const int right = now.left + static_cast<int>((own.right() - list.left) * ratio);
    // A button below its list keeps its gap to the list's new bottom; one above keeps its own top.
    const int top = list.bottom() <= own.top ? now.bottom() + (own.top - list.bottom()) : own.top;
    return {left, top, right - left, own.height};
}

LayoutSize LayoutGrowth::minimumSize(LayoutSize defaultSize, int listHeight, double widthShare) const {
    if (lists_.empty()) return defaultSize;
    int spareWidth = INT_MAX;
    int spareHeight = INT_MAX;
    for (const LayoutBox& list : lists_) {
        // The tightest list sets how far every column and row may shrink: with widthShare 0.6, a
        // 200-pixel list spares 80, and two columns take 160 off the default width.
        spareWidth = std::min(spareWidth, static_cast<int>(list.width * (1.0 - widthShare)));
        spareHeight = std::min(spareHeight, list.height - listHeight);
    }
    const Cell cell = cellOf(lists_.front());
    // The first list's cell gives the counts for all lists, as cellOf counts every list's edges; a
    // negative spare is clamped so the minimum never exceeds the default.
    return {defaultSize.width - std::max(0, spareWidth) * cell.columns,
            defaultSize.height - std::max(0, spareHeight) * cell.rows};
}

}  // namespace tally
