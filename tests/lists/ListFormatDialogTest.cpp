/*
 * Checks ListFormatDialog, which shows a common dialog for list files. On a save it replaces the
 * caller's filter with four typed entries and opens on the type remembered in settings. When a
 * type is chosen it tells the callback the format and stores its name. Afterwards the caller's
 * filter index holds the chosen index, except when type 3 or 4 was chosen or the dialog was
 * cancelled, which leave it as it was. Without offered types the caller's filter and index pass
 * through untouched.
 */
#include "lists/ListFormatDialog.h"

#include "app/Product.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tally {
namespace {

using testing::FakeCommonDialog;
using testing::MemorySettingsStore;

// The caller's own filter, shown unchanged when no types are offered.
constexpr const char* kOwnFilter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*|";
// Every entry of a save dialog says what it writes.
constexpr const char* kSaveFilter =
    "Text Files, CR LF (*.txt)|*.txt|All Files, CR LF (*.*)|*.*|One path per line, LF (*.txt)|*.txt|"
    "NUL-separated (*.*)|*.*|";

// One dialog over a fake, as the window builds it, remembering what it was told.
struct Desk {
    FakeCommonDialog shown;
    MemorySettingsStore settings;
    std::vector<ListFormat> told;
    // Each format the dialog reports is collected in told, in order.
    ListFormatDialog dialog{shown, settings, [this](ListFormat f) { told.push_back(f); }};

    // nullopt when the setting was never written, which differs from a stored empty string.
    std::optional<std::string> remembered() {
        const auto it = settings.values.find({kSettingsApplication, kProductName, kListFileFormatKey});
        return it == settings.values.end() ? std::nullopt : std::optional(it->second);
    }
};

// LF remembered opens on type 3 and NUL on type 4. With nothing remembered, or an unknown value
// such as "UTF-16", the dialog opens on the caller's index. Type 2 or an answer with no type
// reports the window's text format and remembers "CR LF". A cancel reports nothing and leaves the
// setting.
TEST(ListFormatDialog, TheTypeChosenSetsTheFormatAndIsRememberedForTheNextShow) {
    const struct {
        const char* name;
        ListFileTypes types;
        std::optional<std::string> remembered;  // before the show
        int keptIndex;                          // the dialog's FilterIndex before the show
        const char* filterShown;
        int indexShown;
        FakeCommonDialog::Answer answer;
        std::vector<ListFormat> told;
        std::optional<std::string> rememberedAfter;
        int keptAfter;
    } cases[] = {
        {"save, LF chosen", ListFileTypes::Save, std::nullopt, 1, kSaveFilter, 1,
         {"/r.txt", 0, 3}, {ListFormat::LfTerminated}, "LF", 1},
        {"save opens on LF remembered, NUL chosen", ListFileTypes::Save, "LF", 1, kSaveFilter, 3,
         {"/r.lst", 0, 4}, {ListFormat::NulTerminated}, "NUL", 1},
        {"save opens on NUL remembered, All Files chosen", ListFileTypes::Save, "NUL", 1,
         kSaveFilter, 4, {"/r.txt", 0, 2}, {ListFormat::WindowText}, "CR LF", 2},
        {"save, an unknown value remembered", ListFileTypes::Save, "UTF-16", 2, kSaveFilter, 2,
         {"/r.txt"}, {ListFormat::WindowText}, "CR LF", 2},
        {"cancel: nothing chosen, nothing remembered", ListFileTypes::Save, "LF", 1, kSaveFilter, 3,
         {"", 0, 4}, {}, "LF", 1},
        {"no types offered: the dialog as it is", ListFileTypes::None, "NUL", 1, kOwnFilter, 1,
         {"/a.txt", 0, 2}, {}, "NUL", 2},
        {"a load: NUL remembered is neither offered nor changed", ListFileTypes::None, "NUL", 2,
         kOwnFilter, 2, {"/l.txt", 0, 1}, {}, "NUL", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk;
        if (c.remembered)
            desk.settings.values[{kSettingsApplication, kProductName, kListFileFormatKey}] = *c.remembered;
        // Types are offered first; the caller's fields are set afterwards, as the window sets
        // them.
        desk.dialog.offer(c.types);
        desk.dialog.filterIndex = c.keptIndex;
        desk.dialog.filter = kOwnFilter;
        desk.dialog.dialogTitle = "Save";
        desk.dialog.flags = kOpenDialogFlags;
        desk.shown.answers.push_back(c.answer);

        if (c.types == ListFileTypes::Save) desk.dialog.showSave();
        // A load has no types to offer: its list says its own format.
        else desk.dialog.showOpen();

        // Title and flags must pass through as the caller set them, whatever the types.
        ASSERT_EQ(desk.shown.shows.size(), 1u);
        const auto& show = desk.shown.shows[0];
        EXPECT_EQ(show.save, c.types == ListFileTypes::Save);
        EXPECT_EQ(show.filter, c.filterShown);
        EXPECT_EQ(show.filterIndex, c.indexShown);
        EXPECT_EQ(show.title, "Save");
        EXPECT_EQ(show.flags, kOpenDialogFlags);
        EXPECT_EQ(desk.dialog.fileName, c.answer.fileName);
        EXPECT_EQ(desk.told, c.told);
        EXPECT_EQ(desk.remembered(), c.rememberedAfter);
        EXPECT_EQ(desk.dialog.filterIndex, c.keptAfter);
    }
}

// An answer carrying an error code makes the show throw, before any format is reported or
// remembered.
TEST(ListFormatDialog, ADialogFailureReachesTheCommandWithNothingChosen) {
    Desk desk;
    desk.dialog.offer(ListFileTypes::Save);
    desk.dialog.filter = kOwnFilter;
    desk.shown.answers.push_back({"", 20476});
    EXPECT_THROW(desk.dialog.showSave(), RuntimeError);
    EXPECT_TRUE(desk.told.empty());
    EXPECT_EQ(desk.remembered(), std::nullopt);
}

}  // namespace
}  // namespace tally
