#include "lists/TextListReader.h"

#include "app/CommandContext.h"
#include "check/ExistenceTests.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/PathList.h"

#include <algorithm>
#include <deque>
#include <span>
#include <string_view>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace tally {
namespace {

// Large reads keep a million-line file to a few dozen system calls.
constexpr std::size_t kReadSize = std::size_t{1} << 20;

// Turns the bytes of a list file, in chunks of any size, into items. Items are held back
// until their raw line is complete, so a read failure in the middle of a raw line adds
// none of its pieces, as though the line had never been read.
//
// An item that lies wholly inside the chunk just read is handed on as a view into it; only
// items that span chunks, or wait for the rest of their raw line, are copied.
class ItemSplitter {
public:
    explicit ItemSplitter(PathList& list) : list_(list) {}

    void feed(const char* data, std::size_t size);
    /// Appends the items of every complete raw line in one batch; then the chunk may go.
    void publishCompleteLines();
    /// The end of the file: an unfinished raw line is complete now.
    void finish();

private:
    void endItem(const char* from, const char* to) {
        if (partial_.empty()) {
            items_.emplace_back(from, static_cast<std::size_t>(to - from));
        } else {
            partial_.append(from, to);
            kept_.push_back(std::move(partial_));
            partial_.clear();
            items_.emplace_back(kept_.back());
        }
    }
    void endRawLine(const char* from, const char* to) {
        endItem(from, to);
        complete_ = items_.size();
        atRawLineStart_ = true;
    }

    PathList& list_;
    std::vector<std::string_view> items_;
    std::deque<std::string> kept_;  // the bytes of items that outlive their chunk
    std::string partial_;           // the start of an item the next chunk finishes
    std::size_t complete_ = 0;      // items_[0, complete_) belong to finished raw lines
    // Nothing of a raw line has been read yet, so the end of the file adds no item.
    bool atRawLineStart_ = true;
    // The last chunk ended with CR: an LF at the start of the next belongs to it.
    bool afterCr_ = false;
};

// The first `byte` in [from, end), or end.
const char* find(const char* from, const char* end, char byte) {
    const void* found = std::memchr(from, byte, static_cast<std::size_t>(end - from));
    return found ? static_cast<const char*>(found) : end;
}

void ItemSplitter::feed(const char* data, std::size_t size) {
    const char* p = data;
    const char* const end = data + size;
    if (afterCr_ && p < end) {
        if (*p == '\n') ++p;
        afterCr_ = false;
    }
    // memchr is many times faster than testing each byte for both line-end bytes; each
    // position is looked for again only once the scan has passed it.
    const char* nextCr = find(p, end, '\r');
    const char* nextLf = find(p, end, '\n');
    while (p < end) {
        if (nextCr < p) nextCr = find(p, end, '\r');
        if (nextLf < p) nextLf = find(p, end, '\n');
        const char* stop = std::min(nextCr, nextLf);
        if (stop == end) {
            partial_.append(p, end);
            atRawLineStart_ = false;
            break;
        }
        if (*stop == '\n') {
            endItem(p, stop);
            atRawLineStart_ = false;
            p = stop + 1;
            continue;
        }
        endRawLine(p, stop);
        p = stop + 1;
        if (p == end) afterCr_ = true;
        else if (*p == '\n') ++p;
    }
}

void ItemSplitter::publishCompleteLines() {
    if (complete_ > 0) {
        list_.appendViews(std::span<const std::string_view>(items_.data(), complete_));
        items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(complete_));
        complete_ = 0;
    }
    // What is left waits for the rest of its raw line: copy it out of the chunk.
    std::deque<std::string> kept;
    for (std::string_view& item : items_) {
        kept.emplace_back(item);
        item = kept.back();
    }
    kept_.swap(kept);
}

void ItemSplitter::finish() {
    if (!atRawLineStart_) {
        const std::string last = std::move(partial_);
        partial_.clear();
        kept_.push_back(last);
        items_.emplace_back(kept_.back());
        complete_ = items_.size();
    }
    if (complete_ > 0) {
        list_.appendViews(std::span<const std::string_view>(items_.data(), complete_));
        items_.clear();
        complete_ = 0;
    }
}

}  // namespace

void LoadTextListFile(CommandContext& ctx, PathList& list, const std::string& path) {
    if (!FileIsPresent(ctx.fs, path)) {
        ctx.messages.show("File not found", ctx.appTitle, MessageButtons::Ok, MessageIcon::None);
        return;
    }
    const std::unique_ptr<InputFile> file = ctx.fs.openForReading(path);
    ReadTextList(*file, list);
}

void ReadTextList(InputFile& file, PathList& list) {
    const auto buffer = std::make_unique_for_overwrite<char[]>(kReadSize);
    ItemSplitter splitter(list);
    for (;;) {
        const std::size_t got = file.read(buffer.get(), kReadSize);
        if (got == 0) break;
        splitter.feed(buffer.get(), got);
        splitter.publishCompleteLines();
    }
    splitter.finish();
}

}  // namespace tally
