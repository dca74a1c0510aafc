// Fakes for the platform services: they record what was shown and answer what a person
// would have answered.
#pragma once

#include "app/ErrorTrap.h"
#include "platform/CommonDialog.h"
#include "platform/FolderBrowser.h"
#include "platform/ListPointer.h"
#include "platform/MessageBox.h"
#include "platform/RandomSource.h"
#include "platform/RuntimeError.h"
#include "platform/SettingsStore.h"
#include "platform/Shell.h"
#include "platform/Yield.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace tally::testing {

struct ShownMessage {
    std::string text;
    std::string caption;
    MessageButtons buttons;
    MessageIcon icon;
};

/// Records every box; answers Yes/No questions from a queue (Yes when it is empty).
class FakeMessageBox : public MessageBox {
public:
    MessageAnswer show(const std::string& text, const std::string& caption, MessageButtons buttons,
                       MessageIcon icon) override {
        shown.push_back({text, caption, buttons, icon});
        if (onShow) onShow(shown.back());
        if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
        if (answers.empty()) return MessageAnswer::Yes;
        const MessageAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> result;
        for (const auto& m : shown) result.push_back(m.text);
        return result;
    }

    std::vector<ShownMessage> shown;
    std::deque<MessageAnswer> answers;
    std::function<void(const ShownMessage&)> onShow;
};

/// What the dialog held when it was shown, and whether it was an open or a save dialog.
struct DialogShow {
    bool save;
    std::string fileName;
    int flags;
    std::string title;
    std::string filter;
    int filterIndex;
};

/// Each show takes the next queued answer: a FileName, or an error number to raise.
class FakeCommonDialog : public CommonDialog {
public:
    struct Answer {
        std::string fileName;
        int error = 0;
        /// The filter entry the person chose; 0 leaves the one shown.
        int filterIndex = 0;
    };
    void showOpen() override { show(false); }
    void showSave() override { show(true); }

    std::deque<Answer> answers;
    std::vector<DialogShow> shows;

private:
    void show(bool save) {
        shows.push_back({save, fileName, flags, dialogTitle, filter, filterIndex});
        Answer answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        if (answer.error != 0) throw RuntimeError(answer.error, "dialog failed");
        fileName = answer.fileName;
        if (answer.filterIndex != 0) filterIndex = answer.filterIndex;
    }
};

class FakeFolderBrowser : public FolderBrowser {
public:
    std::string browseForFolder(const std::string& title, const std::string& startFolder) override {
        calls.emplace_back(title, startFolder);
        return answer;
    }
    std::string answer;
    std::vector<std::pair<std::string, std::string>> calls;
};

class FakeShell : public Shell {
public:
    void openWebPage(const std::string& url) override { webPages.push_back(url); }
    void openFolder(const std::string& path) override { folders.push_back(path); }
    std::vector<std::string> webPages;
    std::vector<std::string> folders;
};

class MemorySettingsStore : public SettingsStore {
public:
    std::string getSetting(const std::string& application, const std::string& section,
                           const std::string& key, const std::string& fallback) override {
        ++reads;
        auto it = values.find({application, section, key});
        return it == values.end() ? fallback : it->second;
    }
    void saveSetting(const std::string& application, const std::string& section,
                     const std::string& key, const std::string& value) override {
        ++writes;
        values[{application, section, key}] = value;
    }
    std::map<std::tuple<std::string, std::string, std::string>, std::string> values;
    int reads = 0;
    int writes = 0;
};

/// Counts yields and can run code inside one, as another command would.
class CountingYield : public Yield {
public:
    void yield() override {
        ++count;
        if (during) during(count);
    }
    int count = 0;
    std::function<void(int)> during;
};

class FakeRandom : public RandomSource {
public:
    explicit FakeRandom(double value = 0.5) : value(value) {}
    void seedFromTimeOfDay() override { ++seeds; }
    double fraction() override { return value; }
    double value;
    int seeds = 0;
};

/// A list's pointer: remembers its value and the images it was asked to load; an image
/// loads unless `unreadable` names it.
class FakeListPointer : public ListPointer {
public:
    int value() const override { return value_; }
    void set(int value) override { value_ = value; }
    bool loadCustomImage(const std::string& imageFile) override {
        loads.push_back(imageFile);
        if (imageFile == unreadable) return false;
        image = imageFile;
        return true;
    }
    std::vector<std::string> loads;
    std::string image;
    std::string unreadable;

private:
    int value_ = 0;
};

/// Records reports instead of showing them, for core tests that look at the report's parts.
class RecordingReporter : public ErrorReporter {
public:
    struct Report {
        std::string description;
        std::string tag;
        int label;
    };
    void report(const std::string& description, const std::string& tag, int label) override {
        reports.push_back({description, tag, label});
    }
    /// A path a rule kept out on purpose, with its reason and the rule's place.
    struct LeftOut {
        std::string path;
        std::string reason;
        std::string tag;
        int label;
    };
    void leftOut(const std::string& path, const std::string& reason, const std::string& tag, int label) override {
        leftOuts.push_back({path, reason, tag, label});
    }
    std::vector<Report> reports;
    std::vector<LeftOut> leftOuts;
};

}  // namespace tally::testing
