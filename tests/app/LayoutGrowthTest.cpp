#include "app/FormLayout.h"
#include "app/LayoutGrowth.h"

#include <gtest/gtest.h>

namespace tally {
namespace {

// The window's own layout table at 96 dpi (15 twips a pixel).
LayoutGrowth TableAt96Dpi() {
    LayoutGrowth growth;
    for (const auto& place : layout::kLists)
        growth.addList({place.left / 15, place.top / 15, place.width / 15, place.height / 15});
    for (const auto& place : layout::kButtons)
        growth.addButton({place.left / 15, place.top / 15, place.width / 15, place.height / 15});
    return growth;
}

std::size_t ButtonIndex(int number) {
    for (std::size_t n = 0; n < std::size(layout::kButtons); ++n)
        if (layout::kButtons[n].number == number) return n;
    return 0;
}

TEST(LayoutGrowth, AtTheDefaultSizeEveryControlKeepsItsPlace) {
    const LayoutGrowth growth = TableAt96Dpi();
    for (std::size_t n = 0; n < std::size(layout::kLists); ++n) {
        const auto& place = layout::kLists[n];
        EXPECT_EQ(growth.listPlace(n, {0, 0}), (LayoutBox{place.left / 15, place.top / 15, place.width / 15, place.height / 15}));
    }
    for (std::size_t n = 0; n < std::size(layout::kButtons); ++n) {
        const auto& place = layout::kButtons[n];
        EXPECT_EQ(growth.buttonPlace(n, {0, 0}),
                  (LayoutBox{place.left / 15, place.top / 15, place.width / 15, place.height / 15}));
    }
}

TEST(LayoutGrowth, ExtraRoomIsSharedByTheListsAndTheButtonsFollowTheirList) {
    const LayoutGrowth growth = TableAt96Dpi();
    const struct {
        int button;
        LayoutBox atExtra;  // with 200 more pixels of width and 100 of height
    } cases[] = {
        {7, {8, 8, 520, 27}},      // above the Files list: its place by the window's corner
        {4, {636, 8, 520, 27}},    // above the Exist list, which moved right by half the width
        {5, {8, 236, 256, 27}},    // below the Files list, which grew by half the height
        {1, {636, 532, 256, 27}},  // below the Missing list, which moved down and grew
    };
    for (const auto& one : cases) EXPECT_EQ(growth.buttonPlace(ButtonIndex(one.button), {200, 100}), one.atExtra) << one.button;
    EXPECT_EQ(growth.listPlace(0, {200, 100}), (LayoutBox{8, 42, 620, 188}));    // Files
    EXPECT_EQ(growth.listPlace(3, {200, 100}), (LayoutBox{636, 304, 620, 222}));  // Missing
}

TEST(LayoutGrowth, NarrowerThanTheDefaultTheButtonsNarrowWithTheirList) {
    const LayoutGrowth growth = TableAt96Dpi();
    // 104 pixels narrower: each column of lists gives up 52 of its 520.
    EXPECT_EQ(growth.listPlace(0, {-104, 0}).width, 468);
    const LayoutBox add = growth.buttonPlace(ButtonIndex(5), {-104, 0});
    const LayoutBox load = growth.buttonPlace(ButtonIndex(3), {-104, 0});
    EXPECT_EQ(add.width, 230);
    EXPECT_LE(add.right(), load.left);
    EXPECT_LE(load.right(), growth.listPlace(0, {-104, 0}).right());
}

TEST(LayoutGrowth, TheMinimumKeepsEveryListThatHighAndThatShareOfItsWidth) {
    const LayoutGrowth growth = TableAt96Dpi();
    // The narrowest list (520) may give up a quarter, the lowest (138) all but 80.
    EXPECT_EQ(growth.minimumSize({1064, 466}, 80, 0.75), (LayoutSize{1064 - 2 * 130, 466 - 2 * 58}));
}

}  // namespace
}  // namespace tally
