// The main window's layout at its default size, in twips, as one table.
#pragma once

namespace tally::layout {

inline constexpr int kClientWidthTwips = 15960;
inline constexpr int kClientHeightTwips = 6990;
inline constexpr int kColumnWidthTwips = 7000;

/// A command button: its number (PushButtonN), caption, position, size and tab order.
struct ButtonPlace {
    int number;
    const char* caption;
    int left, top, width, height, tab;
};

/// A list: its number (ListViewN), column header, position, size and tab order.
struct ListPlace {
    int number;
    const char* header;
    int left, top, width, height, tab;
};

inline constexpr ButtonPlace kButtons[] = {
    {7, "Help", 120, 120, 7800, 405, 17},
    {4, "Start Checking", 8040, 120, 7800, 405, 10},
    {5, "Add Files To List", 120, 2790, 3840, 405, 3},
    {3, "Load File List From Text File", 4080, 2790, 3840, 405, 4},
    {11, "Clear List", 120, 3300, 3840, 405, 5},
    {8, "Load Sample/Example Files", 4080, 3300, 3840, 405, 11},
    {6, "Save Results As Text File", 8040, 3300, 3840, 405, 6},
    {9, "Clear List", 12000, 3300, 3840, 405, 8},
    {10, "Add Folders/Subfolders To List", 120, 5970, 3840, 405, 14},
    {12, "Load Folder List From Text File", 4080, 5970, 3840, 405, 12},
    {13, "Clear List", 120, 6480, 3840, 405, 13},
    {14, "Load Sample/Example Folders", 4080, 6480, 3840, 405, 15},
    {1, "Save Results As Text File", 8040, 6480, 3840, 405, 7},
    {2, "Clear List", 12000, 6480, 3840, 405, 9},
};

inline constexpr ListPlace kLists[] = {
    {1, "File(s)", 120, 630, 7800, 2070, 0},
    {3, "Results - These exist:", 8040, 630, 7800, 2580, 1},
    {2, " Folder(s)", 120, 3810, 7800, 2070, 16},
    {4, "Results - These do not exist:", 8040, 3810, 7800, 2580, 2},
};

/// The accessible names of the buttons whose caption alone does not say which list they
/// act on: screen readers read these, the window shows the captions.
inline constexpr struct {
    int number;
    const char* name;
} kAccessibleNames[] = {
    {11, "Clear the Files list"},
    {13, "Clear the Folders list"},
    {9, "Clear the list of results that exist"},
    {2, "Clear the list of results that do not exist"},
    {6, "Save the results that exist as a text file"},
    {1, "Save the results that do not exist as a text file"},
};

/// The accessible name of button `number`, or null where its caption says it all.
constexpr const char* AccessibleName(int number) {
    for (const auto& entry : kAccessibleNames)
        if (entry.number == number) return entry.name;
    return nullptr;
}

/// How far the window shrinks below its default size: every list keeps this height
/// (a header and three entries) and this share of its default width, and the buttons
/// narrow with their lists no further.
inline constexpr int kMinimumListHeightTwips = 1200;
inline constexpr double kMinimumWidthShare = 0.75;

inline constexpr const char* kFilesListToolTip =
    "Drag and drop files here. Double-click item to remove it. Move | line to right and out "
    "of window to reveal full names.";

}  // namespace tally::layout
