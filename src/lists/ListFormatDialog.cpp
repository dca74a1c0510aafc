/*
 * Wraps the window's common dialog so that the two save-results commands also offer LF and NUL
 * file types after the command's own filter. show copies the caller's fields into the wrapped
 * dialog, shows it, copies the result back and reports the chosen format through the callback. The
 * last choice is kept in the settings store under kListFileFormatKey and preselects its entry on
 * the next show. With no types offered, a show only passes the fields through.
 */
#include "lists/ListFormatDialog.h"

#include "app/Product.h"
#include "platform/SettingsStore.h"

#include <algorithm>
#include <span>

namespace tally {
namespace {

struct FileType {
    ListFormat format;
    const char* filter;   ///< its "Description|pattern|" pair
    const char* setting;  ///< its value of kListFileFormatKey
};

constexpr FileType kLf{ListFormat::LfTerminated, "One path per line, LF (*.txt)|*.txt|", "LF"};
constexpr FileType kNul{ListFormat::NulTerminated, "NUL-separated (*.*)|*.*|", "NUL"};
constexpr FileType kSaveTypes[] = {kLf, kNul};
constexpr const char* kWindowTextSetting = "CR LF";
// Said of the command's own entries beside the other formats, so that every entry of
// the save dialog tells what it writes.
constexpr const char* kWindowTextLabel = ", CR LF";

std::span<const FileType> typesOf(ListFileTypes types) {
    return types == ListFileTypes::Save ? std::span<const FileType>(kSaveTypes)
                                        : std::span<const FileType>();
}

// Filter entries are pairs of parts, each part followed by "|".
int entriesOf(const std::string& filter) {
    // Two bars per entry: "Text Files (*.txt)|*.txt|All Files (*.*)|*.*|" has four, so it has 2
    // entries.
    return static_cast<int>(std::count(filter.begin(), filter.end(), '|') / 2);
}

// The filter with `label` in each description, before its " (pattern)" where it has one.
std::string labelled(const std::string& filter, const std::string& label) {
    std::string out;
    std::size_t at = 0;
    // Parts alternate between description and pattern. "Text Files (*.txt)" becomes "Text Files,
    // CR LF (*.txt)", and a description without " (" gets the label at its end.
    for (bool description = true; at < filter.size(); description = !description) {
        std::size_t bar = filter.find('|', at);
        if (bar == std::string::npos) bar = filter.size();
        std::string part = filter.substr(at, bar - at);
        if (description) {
            const std::size_t paren = part.rfind(" (");
            part.insert(paren == std::string::npos ? part.size() : paren, label);
        }
        out += part;
        if (bar < filter.size()) out += '|';
        at = bar + 1;
    }
    return out;
}

}  // namespace

void ListFormatDialog::show(bool save) {
    const std::span<const FileType> types = typesOf(types_);
    const int own = entriesOf(filter);
    const std::string remembered =
        types.empty() ? "" : settings_.getSetting(kSettingsApplication, kProductName, kListFileFormatKey, "");

    dialog_.fileName = fileName;
    dialog_.flags = flags;
    dialog_.dialogTitle = dialogTitle;
    dialog_.filter = types.empty() ? filter : labelled(filter, kWindowTextLabel);
    dialog_.filterIndex = filterIndex;
    for (std::size_t k = 0; k < types.size(); ++k) {
        dialog_.filter += types[k].filter;
        // Offered types are numbered after the own entries: with two own entries, LF is index 3
        // and NUL is 4. A remembered match overrides the caller's index.
        if (remembered == types[k].setting) dialog_.filterIndex = own + static_cast<int>(k) + 1;
    }
    if (save) dialog_.showSave();
    else dialog_.showOpen();

    fileName = dialog_.fileName;
    if (types.empty()) {
        filterIndex = dialog_.filterIndex;
        return;
    }
    if (fileName.empty()) return;  // cancelled: nothing was chosen
    // With two own entries, index 3 gives 0, which is LF. An own entry such as 1 gives -2 and
    // counts as the window's CR LF format.
    const int chosen = dialog_.filterIndex - own - 1;
    const bool ownType = chosen < 0 || chosen >= static_cast<int>(types.size());
    // An offered type leaves filterIndex as the caller set it, so the index stays within the
    // command's own filter.
    if (ownType) filterIndex = dialog_.filterIndex;
    chosen_(ownType ? ListFormat::WindowText : types[static_cast<std::size_t>(chosen)].format);

    const char* setting = ownType ? kWindowTextSetting : types[static_cast<std::size_t>(chosen)].setting;
    // The setting is written only when the choice differs from the remembered one.
    if (remembered != setting)
        settings_.saveSetting(kSettingsApplication, kProductName, kListFileFormatKey, setting);
}

}  // namespace tally
