#include "lists/TextListReader.h"

#include "app/CommandContext.h"
#include "check/ExistenceTests.h"
#include "platform/FileSystem.h"
#include "platform/LargePageBuffer.h"
#include "platform/MessageBox.h"
#include "platform/PathList.h"

#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tally {
namespace {

// Read buffers lie on large pages: a file without CR keeps every buffer it was read into
// until its one raw line ends, and a few dozen large pages fault in far faster than the
// tens of thousands of small ones that hold the same bytes.
using ReadBuffer = std::optional<LargePageBuffer>;

constexpr std::size_t kReadSize = kListFileReadSize;
static_assert(kReadSize == LargePageBuffer::kSize);
// The part of an open raw line in a read is copied out when it fills less than half the
// buffer (the tail of a file with CR, a read from a pipe); a larger one keeps the whole
// buffer instead, and the next read gets a new one. A kept buffer is at least half used.
constexpr std::size_t kCopyLimit = kReadSize / 2;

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
// into it. A raw line still open at the end of a chunk keeps that chunk's part of it: a
// short part as a copy, a long one by keeping the read buffer itself. A file without CR
// is one raw line under the window's rules, so it keeps all its read buffers until the
// end and then hands their items on, and frees them, buffer by buffer: each byte is read
// into memory once and copied only into the list (bar the items that straddle two reads).
class ItemSplitter {
public:
    ItemSplitter(PathList& list, ListFormat format)
        : list_(list),
          windowText_(format == ListFormat::WindowText),
          rawLineEnd_(format == ListFormat::NulTerminated ? '\0' : windowText_ ? '\r' : '\n') {}

    /// Appends the items of every raw line the chunk completes. It may keep the buffer
    /// (leaving `buffer` empty) when a long raw line is still open at its end.
    void feed(ReadBuffer& buffer, std::size_t size);
    /// The end of the file: an unfinished raw line is complete now.
    void finish();

    ListFileSummary summary() const {
        return {windowText_ && last_ == '\n' && beforeLast_ != '\r'};
    }

private:
    // One chunk's part of the open raw line.
    struct HeldPart {
        ReadBuffer buffer;                      // the read buffer the part lies in, or
        std::string copy;                       // the part's bytes
        std::size_t offset = 0;
        std::size_t size = 0;
        std::string_view bytes() const {
            return buffer ? std::string_view(buffer->data() + offset, size) : std::string_view(copy);
        }
    };

    void holdRest(ReadBuffer& buffer, const char* from, const char* end);
    // Ends the open raw line with its `last` part, from the current chunk.
    void publishHeld(std::string_view last);
    // The items, or the start of an item, in one part of the open raw line.
    void takePart(std::string_view part);
    // The items of the raw line [from, to) into items_, as views.
    void split(const char* from, const char* to);
    void publishItems();

    PathList& list_;
    const bool windowText_;  // LF splits a raw line into items, and CR LF is one end
    const char rawLineEnd_;
    std::vector<std::string_view> items_;  // complete, in order, not yet in the list
    std::deque<HeldPart> held_;            // the open raw line, chunk by chunk
    std::string carry_;                    // an item that runs on into the next part
    bool afterCr_ = false;  // the last chunk ended with CR: a leading LF belongs to it
    char last_ = 0;         // the file's last two bytes
    char beforeLast_ = 0;
};

void ItemSplitter::feed(ReadBuffer& buffer, std::size_t size) {
    if (size == 0) return;
    const char* const data = buffer->data();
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
        if (held_.empty()) {
            split(p, stop);
        } else {
            publishItems();  // nothing waits before an open line, but keep the order plain
            publishHeld(std::string_view(p, static_cast<std::size_t>(stop - p)));
        }
        p = stop + 1;
        if (windowText_) {
            if (p == end) afterCr_ = true;
            else if (*p == '\n') ++p;
        }
    }
    publishItems();
    if (p < end) holdRest(buffer, p, end);
}

void ItemSplitter::finish() {
    if (!held_.empty()) publishHeld({});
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

void ItemSplitter::holdRest(ReadBuffer& buffer, const char* from, const char* end) {
    HeldPart& part = held_.emplace_back();
    const auto size = static_cast<std::size_t>(end - from);
    if (size < kCopyLimit) {
        part.copy.assign(from, size);
    } else {
        part.offset = static_cast<std::size_t>(from - buffer->data());
        part.buffer = std::move(buffer);
        buffer.reset();
    }
    part.size = size;
}

void ItemSplitter::takePart(std::string_view part) {
    const char* p = part.data();
    const char* const end = p + part.size();
    const char* lf = windowText_ ? find(p, end, '\n') : end;
    if (lf == end) {
        carry_.append(p, end);
        return;
    }
    carry_.append(p, lf);
    items_.emplace_back(carry_);
    for (p = lf + 1; (lf = find(p, end, '\n')) != end; p = lf + 1)
        items_.emplace_back(p, static_cast<std::size_t>(lf - p));
    publishItems();
    carry_.assign(p, end);
}

void ItemSplitter::publishHeld(std::string_view last) {
    while (!held_.empty()) {
        takePart(held_.front().bytes());
        held_.pop_front();
    }
    takePart(last);
    items_.emplace_back(carry_);
    publishItems();
    std::string().swap(carry_);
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
    ReadBuffer buffer;
    ItemSplitter splitter(list, format);
    for (;;) {
        if (!buffer) buffer.emplace();
        const std::size_t got = file.read(buffer->data(), kReadSize);
        if (got == 0) break;
        splitter.feed(buffer, got);
    }
    splitter.finish();
    return splitter.summary();
}

}  // namespace tally
