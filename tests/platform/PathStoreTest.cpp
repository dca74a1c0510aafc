/*
 * Checks that PathStore gives back every entry byte for byte through append, set, remove and
 * clear, including empty entries, a 700,000-byte entry and an entry with an embedded NUL, and that
 * heavy removal and rewriting still leaves the right texts.
 */
#include "platform/PathStore.h"

#include <gtest/gtest.h>

#include <vector>

namespace tally {
namespace {

std::vector<std::string> all(const PathStore& store) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < store.size(); ++i) texts.push_back(store.text(i));
    return texts;
}

TEST(PathStore, KeepsEveryEntryExactlyThroughChanges) {
    PathStore store;
    const std::string huge(700'000, 'h');
    const std::string withNul("a\0b", 3);
    store.append("/first");
    store.append("");
    store.append(huge);
    store.append(withNul);
    EXPECT_EQ(all(store), (std::vector<std::string>{"/first", "", huge, withNul}));

    // The source is a view into the store's own storage, so set must read it before any write
    // moves or frees those bytes.
    store.set(0, store.view(3));  // from its own storage
    store.remove(1);
    EXPECT_EQ(all(store), (std::vector<std::string>{withNul, huge, withNul}));
    store.clear();
    EXPECT_TRUE(store.empty());
}

TEST(PathStore, CompactsWhenMostBytesAreGarbage) {
    PathStore store;
    const std::string path(100, 'p');
    for (int i = 0; i < 30000; ++i) store.append(path + std::to_string(i));
    for (int i = 0; i < 29990; ++i) store.remove(0);
    // Each of the 10 slots is rewritten 3000 times, and slot i ends with the last value where the
    // counter mod 10 is i: slot 9 holds 29999 and slot 0 holds 29990.
    for (int i = 0; i < 30000; ++i) store.set(i % 10, "/swap" + std::to_string(i));
    ASSERT_EQ(store.size(), 10u);
    EXPECT_EQ(store.text(9), "/swap29999");
    EXPECT_EQ(store.text(0), "/swap29990");
}

}  // namespace
}  // namespace tally
