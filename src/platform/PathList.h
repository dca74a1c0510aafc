// A list of paths as the commands see a list view: byte strings addressed by 1-based index.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <string>
#include <vector>

namespace tally {

/// The list view operations the commands rely on. Indexes are 1-based; an index outside
/// 1..count() raises RuntimeError (errnum::IndexOutOfBounds), never undefined behaviour,
/// because another command may shorten a list while a yielding command runs.
class PathList {
public:
    virtual ~PathList() = default;

    virtual int count() const = 0;
    /// A copy, not a reference: the list may change during the next yield.
    virtual std::string text(int index) const = 0;
    /// The same copy into `into`, reusing its storage: for loops that read every entry.
    virtual void copyText(int index, std::string& into) const { into = text(index); }
    virtual void setText(int index, std::string text) = 0;
    virtual void append(std::string text) = 0;
    /// Appends a whole batch at once (one notification for a shown list).
    virtual void appendMany(std::vector<std::string> texts) = 0;
    /// Appends copies of the viewed texts, as a reader finds them in its buffer. A list that
    /// packs its entries takes them without a string per entry.
    virtual void appendViews(std::span<const std::string_view> texts);
    virtual void remove(int index) = 0;
    virtual void clear() = 0;
    /// The selected entry's index, or 0 when none is selected.
    virtual int selectedIndex() const = 0;
    /// The entry the keyboard is on (a shown list's focus frame), selected or not, or 0;
    /// a plain list has none.
    virtual int focusedIndex() const { return 0; }
    virtual void select(int index) = 0;
    /// Scrolls the shown list just enough to show the entry; a plain list ignores it.
    virtual void makeVisible(int index) = 0;
};

/// Throws RuntimeError(IndexOutOfBounds) unless 1 <= index <= count.
void checkListIndex(int index, std::size_t count);

}  // namespace tally
