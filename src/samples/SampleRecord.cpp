#include "samples/SampleRecord.h"

#include "app/CommandContext.h"
#include "app/Product.h"
#include "folders/FolderFiles.h"
#include "platform/PathSyntax.h"
#include "platform/RuntimeError.h"
#include "platform/SettingsStore.h"
#include "samples/Scrambling.h"

namespace tally {

void RecordSampleFiles(CommandContext& ctx) {
    std::vector<RuntimeError> unanswered;
    const NameArray names = GetFolderFiles(ctx.fs, JoinPath(ctx.applicationPath, "Samples"), "*.*", unanswered);
    std::string record;
    for (int i = 1; i <= names.upperBound(); ++i) {
        if (!record.empty()) record += '|';
        record += JoinPath(ctx.applicationPath, "Samples/") + names.at(i);
    }
    const std::string scrambled = ScrambleText(record, kScramblingKey, ctx.yield);
    ctx.settings.saveSetting(kSettingsApplication, kProductName, kSnapshotKey, scrambled);
    // The files found are recorded; a sample the file system could not tell about is
    // reported by its own path, the first of them, through the start-up's trap.
    if (!unanswered.empty()) throw unanswered.front();
}

std::vector<std::string> SplitSampleRecord(const std::string& record) {
    std::vector<std::string> paths;
    if (record.empty()) return paths;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = record.find('|', start);
        paths.push_back(record.substr(start, bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return paths;
}

}  // namespace tally
