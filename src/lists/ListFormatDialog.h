// The file types of the list-file commands' dialogs, one for each list format.
#pragma once

#include "lists/ListFormat.h"
#include "platform/CommonDialog.h"

#include <functional>
#include <string>

namespace tally {

class SettingsStore;

/// Settings key of the list format last chosen in a dialog: "CR LF", "LF" or "NUL".
inline constexpr const char* kListFileFormatKey = "ListFileFormat";

/// Which formats a show offers beside the command's own file types, which stand for the
/// window's own format (CR LF).
enum class ListFileTypes {
    /// None: every command but the two below. A list is read in the format its bytes show
    /// (see CommandContext::listsSayTheirFormat), so the load dialogs offer no formats.
    None,
    /// The two "Save Results As Text File" commands: one path per line with LF, and
    /// NUL-separated; the command's own entries say they write CR LF.
    Save,
};

/// The window's dialog as its commands see it. A show with types offered adds them after
/// the command's own filter and opens on the one last chosen (as remembered in the
/// settings), else on the entry the dialog kept; the type chosen sets the format the
/// command then writes and is remembered. The command's own entries keep their place in
/// FilterIndex as the dialog kept it, so the other commands see nothing of this.
class ListFormatDialog : public CommonDialog {
public:
    /// `chosen` is told the format of each show that offered types and was not cancelled,
    /// before the show returns: the window sets its command context's format there.
    ListFormatDialog(CommonDialog& dialog, SettingsStore& settings,
                     std::function<void(ListFormat)> chosen)
        : dialog_(dialog), settings_(settings), chosen_(std::move(chosen)) {}

    /// The types the shows offer from now on: the window sets them as each command starts.
    void offer(ListFileTypes types) { types_ = types; }

    void showOpen() override { show(false); }
    void showSave() override { show(true); }

private:
    void show(bool save);

    CommonDialog& dialog_;
    SettingsStore& settings_;
    std::function<void(ListFormat)> chosen_;
    ListFileTypes types_ = ListFileTypes::None;
};

}  // namespace tally
