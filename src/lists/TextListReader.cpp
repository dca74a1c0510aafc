#include "lists/TextListReader.h"

#include "app/CommandContext.h"
#include "check/ExistenceTests.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/PathList.h"

#include <cstring>
#include <deque>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace tally {
namespace {

// Large reads keep a million-line file to a few dozen system calls.
constexpr std::size_t kReadSize = std::size_t{1} << 20;

// The first `byte` in [from, end), or end.
const char* find(const char* from, const char* end, char byte) {
    if (from == end) return end;
    const void* found = std::memchr(from, byte, static_cast<std::size_t>(end - from));
    return found ? static_cast<const char*>(found) : end;
}

// Turns the bytes of a list file, in chunks of any size, into items. The items of a raw
// line are held back until the line is complete, so a read failure in the middle of a raw
// line adds none of its pieces, as though the line had never been read.
//
// Items of raw lines that lie wholly inside the chunk just read are handed on as views
// into it. A raw line still open at the end of a chunk keeps its bytes: its whole items go
// once into a block of their own, LFs and all, and only the item cut by the chunk's end
// waits in `partial_`. A file without CR is one raw line under the window's rules, so
// its blocks grow to the file's size and are handed on, and freed, block by block when
// the line ends.
class ItemSplitter {
public:
    ItemSplitter(PathList& list, ListFormat format)
        : list_(list),
          windowText_(format == ListFormat::WindowText),
          rawLineEnd_(format == ListFormat::NulTerminated ? '\0' : windowText_ ? '\r' : '\n') {}

    /// Appends the items of every raw line the chunk completes; then the chunk may go.
    void feed(const char* data, std::size_t size);
    /// The end of the file: an unfinished raw line is complete now.
    void finish();

    ListFileSummary summary() const {
        return {windowText_ && last_ == '\n' && beforeLast_ != '\r'};
    }

private:
    void endRawLine(const char* from, const char* to);
    void holdRest(const char* from, const char* end);
    void publishHeld(const char* from, const char* to);
    // The items of the raw line's bytes [from, to) into items_, as views.
    void split(const char* from, const char* to);
    void publishItems();

    PathList& list_;
    const bool windowText_;  // LF splits a raw line into items, and CR LF is one end
    const char rawLineEnd_;
    std::vector<std::string_view> items_;  // complete, in order, not yet in the list
    std::deque<std::string> held_;  // whole items of the open raw line, each followed by LF
    std::string partial_;           // the open raw line's last item, as far as read
    bool rawLineOpen_ = false;      // a raw line has begun and not ended before this chunk
    bool afterCr_ = false;          // the last chunk ended with CR: a leading LF belongs to it
    char last_ = 0;                 // the file's last two bytes
    char beforeLast_ = 0;
};

void ItemSplitter::feed(const char* data, std::size_t size) {
    if (size == 0) return;
    beforeLast_ = size > 1 ? data[size - 2] : last_;
    last_ = data[size - 1];

    const char* p = data;
    const char* const end = data + size;
    if (afterCr_) {
        afterCr_ = false;
        if (*p == '\n') ++p;
    }
    for (;;) {
        const char* stop = find(p, end, rawLineEnd_);
        if (stop == end) break;
        endRawLine(p, stop);
        p = stop + 1;
        if (windowText_) {
            if (p == end) afterCr_ = true;
            else if (*p == '\n') ++p;
        }
    }
    if (p < end) holdRest(p, end);
    publishItems();
}

void ItemSplitter::finish() {
    if (rawLineOpen_) {
        publishItems();
        publishHeld(nullptr, nullptr);
    }
}

void ItemSplitter::endRawLine(const char* from, const char* to) {
    if (rawLineOpen_) {
        publishItems();  // nothing waits before an open line, but keep the order plain
        publishHeld(from, to);
    } else {
        split(from, to);
    }
}

void ItemSplitter::split(const char* from, const char* to) {
    if (!windowText_) {
        items_.emplace_back(from, static_cast<std::size_t>(to - from));
        return;
    }
    for (;;) {
        const char* lf = find(from, to, '\n');
        items_.emplace_back(from, static_cast<std::size_t>(lf - from));
        if (lf == to) return;
        from = lf + 1;
    }
}

void ItemSplitter::holdRest(const char* from, const char* end) {
    rawLineOpen_ = true;
    if (windowText_) {
        const std::string_view rest(from, static_cast<std::size_t>(end - from));
        const std::size_t lastLf = rest.rfind('\n');
        if (lastLf != std::string_view::npos) {
            std::string block;
            block.reserve(partial_.size() + lastLf + 1);
            block.append(partial_).append(rest.substr(0, lastLf + 1));
            held_.push_back(std::move(block));
            partial_.assign(rest.substr(lastLf + 1));
            return;
        }
    }
    partial_.append(from, end);
}

void ItemSplitter::publishHeld(const char* from, const char* to) {
    while (!held_.empty()) {
        const std::string& block = held_.front();
        const char* p = block.data();
        const char* const end = p + block.size();
        while (p < end) {
            const char* lf = find(p, end, '\n');
            items_.emplace_back(p, static_cast<std::size_t>(lf - p));
            p = lf + 1;
        }
        publishItems();
        held_.pop_front();
    }
    // The rest of the item that the last chunk cut, then the line's items in this chunk.
    const char* firstEnd = windowText_ ? find(from, to, '\n') : to;
    if (from != firstEnd) partial_.append(from, firstEnd);
    items_.emplace_back(partial_);
    if (firstEnd != to) split(firstEnd + 1, to);
    publishItems();
    std::string().swap(partial_);
    rawLineOpen_ = false;
}

void ItemSplitter::publishItems() {
    if (items_.empty()) return;
    list_.appendViews(std::span<const std::string_view>(items_));
    items_.clear();
}

}  // namespace

ListFileSummary LoadTextListFile(CommandContext& ctx, PathList& list, const std::string& path) {
    if (!FileIsPresent(ctx.fs, path)) {
        ctx.messages.show("File not found", ctx.appTitle, MessageButtons::Ok, MessageIcon::None);
        return {};
    }
    const std::unique_ptr<InputFile> file = ctx.fs.openForReading(path);
    return ReadTextList(*file, list, ctx.listFormat);
}

ListFileSummary ReadTextList(InputFile& file, PathList& list, ListFormat format) {
    const auto buffer = std::make_unique_for_overwrite<char[]>(kReadSize);
    ItemSplitter splitter(list, format);
    for (;;) {
        const std::size_t got = file.read(buffer.get(), kReadSize);
        if (got == 0) break;
        splitter.feed(buffer.get(), got);
    }
    splitter.finish();
    return splitter.summary();
}

}  // namespace tally
