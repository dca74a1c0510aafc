// How the window's fixed layout follows a window larger or smaller than its default size:
// the geometry alone, in pixels, for either window's controls.
#pragma once

#include <vector>

namespace tally {

struct LayoutBox {
    int left = 0, top = 0, width = 0, height = 0;
    int right() const { return left + width; }    ///< one past the last column
    int bottom() const { return top + height; }   ///< one past the last row
    bool operator==(const LayoutBox&) const = default;
};

struct LayoutSize {
    int width = 0, height = 0;
    bool operator==(const LayoutSize&) const = default;
};

/// The controls are given with their places at the default size, which place() keeps
/// exactly at that size. Any other size is shared out between the lists: each column of
/// lists takes an equal part of the extra width, each row an equal part of the extra
/// height. A button keeps its size and its distance from the list above it in its column
/// (or, above every list, from the top of the window and the left of the list below it).
/// Narrower than the default, a column's buttons narrow with its lists in proportion, so
/// that they still stand side by side as they do over the list's width at the default.
class LayoutGrowth {
public:
    void addList(LayoutBox atDefault) { lists_.push_back(atDefault); }
    void addButton(LayoutBox atDefault) { buttons_.push_back(atDefault); }

    /// The place of the n-th list or button added, for a window `extra` larger than its
    /// default size (negative where it is smaller).
    LayoutBox listPlace(std::size_t n, LayoutSize extra) const { return listPlace(lists_.at(n), extra); }
    LayoutBox buttonPlace(std::size_t n, LayoutSize extra) const;

    /// The smallest size of a window of `defaultSize` at which every list is still
    /// `listHeight` pixels tall and `widthShare` of its default width.
    LayoutSize minimumSize(LayoutSize defaultSize, int listHeight, double widthShare) const;

private:
    struct Cell {
        int column, columns, row, rows;
    };
    Cell cellOf(const LayoutBox& list) const;
    LayoutBox listPlace(const LayoutBox& list, LayoutSize extra) const;
    const LayoutBox* anchorOf(const LayoutBox& button) const;

    std::vector<LayoutBox> lists_;
    std::vector<LayoutBox> buttons_;
};

}  // namespace tally
