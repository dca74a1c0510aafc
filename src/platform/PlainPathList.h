// A PathList over a plain vector, for the batch tool and for tests.
#pragma once

#include "platform/PathList.h"

namespace tally {

// Keeps its entries in order in a vector. selected_ is 1-based, with 0 for none, and only select()
// makes it non-zero.
class PlainPathList : public PathList {
public:
    PlainPathList() = default;
    explicit PlainPathList(std::vector<std::string> texts) : texts_(std::move(texts)) {}

    int count() const override { return static_cast<int>(texts_.size()); }
    std::string text(int index) const override;
    void copyText(int index, std::string& into) const override;
    void setText(int index, std::string text) override;
    void append(std::string text) override { texts_.push_back(std::move(text)); }
    void appendMany(std::vector<std::string> texts) override;
    void appendViews(std::span<const std::string_view> texts) override;
    void remove(int index) override;
    void clear() override;
    int selectedIndex() const override { return selected_; }
    void select(int index) override;
    // There is no view to scroll, so any index is accepted, even one that is out of range.
    void makeVisible(int) override {}

    // Reads the entries directly by 0-based position, with no bounds check, for tests and the
    // batch tool.
    const std::vector<std::string>& texts() const { return texts_; }

private:
    std::vector<std::string> texts_;
    int selected_ = 0;
};

}  // namespace tally
