// How the paths of a list file, and of a results file, are told apart.
#pragma once

#include <string_view>

namespace tally {

/// The shape of list files read and results files written. The window writes the one
/// chosen in its save dialog and reads each list in the one its bytes show; tally-check
/// chooses by its options.
enum class ListFormat {
    /// The window's rules: a raw line ends at CR, at CR LF or at the end of the file, and
    /// a raw line with LFs gives one path per piece between them, empty pieces included
    /// (so a file ending in a bare LF gives an empty last path). A file whose first line
    /// ends in a bare LF is read as LfTerminated instead. Results end every line with
    /// CR LF.
    WindowText,
    /// A path ends at LF. A final LF ends the last path and adds no empty one; text after
    /// the last LF is one more path; a CR is part of the path. Results end every path
    /// with LF.
    LfTerminated,
    /// The same with NUL, as find -print0 and xargs -0 use it: the only shape in which
    /// every path, newlines included, survives. Results end every path with NUL.
    NulTerminated,
};

/// The bytes that end every path of a results file in this format.
constexpr std::string_view ResultsLineEnd(ListFormat format) {
    switch (format) {
    case ListFormat::LfTerminated: return "\n";
    case ListFormat::NulTerminated: return std::string_view("\0", 1);
    case ListFormat::WindowText: break;
    }
    return "\r\n";
}

}  // namespace tally
