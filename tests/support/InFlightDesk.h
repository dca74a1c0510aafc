// A command context over plain lists, recording fakes and a DelayedFileSystem, and what a
// command left behind on it: to compare a run with many questions in flight against the
// same run asking one question at a time.
#pragma once

#include "app/CommandContext.h"
#include "platform/MousePointer.h"
#include "platform/PlainPathList.h"
#include "support/DelayedFileSystem.h"
#include "support/Fakes.h"

#include <ostream>
#include <string>
#include <vector>

namespace tally::testing {

/// Everything the user would see: the four lists, the reports, the boxes, the yields.
struct Outcome {
    std::vector<std::string> files, folders, exist, missing;
    std::vector<std::string> reports;  ///< description | tag | label
    std::vector<std::string> messages;
    int yields = 0;
    bool operator==(const Outcome&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const std::vector<std::string>& texts) {
    for (const std::string& text : texts) out << "\n    " << text;
    return out;
}

inline std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << "\n  files:" << o.files << "\n  folders:" << o.folders << "\n  exist:" << o.exist
               << "\n  missing:" << o.missing << "\n  reports:" << o.reports << "\n  messages:" << o.messages
               << "\n  yields: " << o.yields;
}

/// `setUp` gives the file system its chosen values and failures before the first question.
struct InFlightDesk {
    explicit InFlightDesk(unsigned inFlight) : fs(inFlight) {}

    Outcome outcome() const {
        Outcome o{files.texts(), folders.texts(), exist.texts(), missing.texts(), {}, {}, yield.count};
        for (const auto& r : reporter.reports)
            o.reports.push_back(r.description + " | " + r.tag + " | " + std::to_string(r.label));
        for (const auto& m : messages.shown) o.messages.push_back(m.text);
        return o;
    }

    DelayedFileSystem fs;
    PlainPathList files, folders, exist, missing;
    FakeMessageBox messages;
    FakeCommonDialog dialog;
    FakeFolderBrowser folderBrowser;
    FakeShell shell;
    MemorySettingsStore settings;
    CountingYield yield;
    PlainMousePointer pointer;
    RecordingReporter reporter;
    CommandContext ctx{files, folders, exist, missing, messages, dialog, folderBrowser, shell,
                       settings, fs, yield, pointer, reporter, "/opt/tally", "Lorvane Tally Desk"};
};

}  // namespace tally::testing
