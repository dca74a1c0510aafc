#include "lists/TextListReader.h"

#include "app/CommandContext.h"
#include "check/ExistenceTests.h"
#include "platform/FileSystem.h"
#include "platform/LargePageBuffer.h"
#include "platform/MessageBox.h"
#include "platform/PathList.h"
#include "platform/RuntimeError.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include "lists/ListTextDecoding.h"
#include "platform/win32/AnsiCodePage.h"
#endif

namespace tally {
namespace {

constexpr std::size_t kReadSize = kListFileReadSize;
static_assert(kReadSize == LargePageBuffer::kSize);
// Items are handed on in batches of at most this many, so a read of very short lines
// holds no more views than a check block has paths.
constexpr std::size_t kItemBatch = 8192;

// The first `byte` in [from, end), or end.
const char* find(const char* from, const char* end, char byte) {
    if (from == end) return end;
    const void* found = std::memchr(from, byte, static_cast<std::size_t>(end - from));
    return found ? static_cast<const char*>(found) : end;
}

// Turns the bytes of a list file, in chunks of any size, into items. Items that lie
// wholly inside the chunk just read are handed on as views into it before the next read
// reuses it; only an item that runs on past a read is copied (up to kLongestListLine).
//
// A window-format file is read by the end of its first line: a bare LF there makes the
// whole file LF-terminated, as find and most tools write it, so that a CR later on is
// part of a name rather than a line end. The choice is made before any item goes on.
class ItemSplitter {
public:
    ItemSplitter(PathList& list, ListFormat format, const LongLineSkipped& skipped)
        : list_(list),
          skipped_(skipped),
          windowText_(format == ListFormat::WindowText),
          firstLineOpen_(windowText_),
          lfTerminated_(format == ListFormat::LfTerminated),
          terminator_(format == ListFormat::NulTerminated ? '\0' : '\n') {}

    /// Appends the items of every line the chunk ends; keeps the start of an open one.
    void feed(const char* data, std::size_t size);
    /// The end of the file: an open line is complete now.
    void finish();

    ListFileSummary summary() const {
        return {windowText_ && last_ == '\n' && beforeLast_ != '\r',
                lfTerminated_ && lines_ > 0 && everyLineCrLf_ && last_ == '\n'};
    }

private:
    // Ends the open line with [from, to) of the current chunk.
    void endLine(const char* from, const char* to);
    // [from, to) starts or continues a line that runs on past the chunk.
    void holdOpen(const char* from, const char* to);
    // Whether the open line, now `size` bytes, is too long; says so once.
    bool tooLong(std::size_t size);
    void publishItems();

    PathList& list_;
    const LongLineSkipped& skipped_;
    bool windowText_;          // CR, CR LF and LF end a line
    bool firstLineOpen_;       // window format, and no line end read yet
    const bool lfTerminated_;
    char terminator_;          // of the terminated formats
    std::vector<std::string_view> items_;  // complete, in order, not yet in the list
    std::string carry_;        // the open line's bytes from earlier chunks
    bool open_ = false;        // bytes after the last line end
    bool skipping_ = false;    // the open line is too long: its bytes are dropped
    long lines_ = 0;           // lines ended so far
    bool afterCr_ = false;     // the last chunk ended with CR: a leading LF belongs to it
    bool everyLineCrLf_ = true;
    char last_ = 0;            // the file's last two bytes
    char beforeLast_ = 0;
};

void ItemSplitter::feed(const char* data, std::size_t size) {
    if (size == 0) return;
    const char before = last_;  // the byte ahead of this chunk
    beforeLast_ = size > 1 ? data[size - 2] : last_;
    last_ = data[size - 1];

    const char* p = data;
    const char* const end = data + size;
    if (afterCr_) {
        afterCr_ = false;
        if (*p == '\n') ++p;
    }
    if (firstLineOpen_) {
        const char* cr = find(p, end, '\r');
        const char* lf = find(p, end, '\n');
        if (cr != lf) {  // both are `end` while the first line runs on
            firstLineOpen_ = false;
            if (lf < cr) {
                windowText_ = false;
                terminator_ = '\n';
            }
        }
    }
    if (windowText_) {
        // Each memchr only moves forward, so a chunk is scanned about twice in all.
        const char* cr = find(p, end, '\r');
        const char* lf = find(p, end, '\n');
        for (;;) {
            const char* stop = std::min(cr, lf);
            if (stop == end) break;
            endLine(p, stop);
            p = stop + 1;
            if (stop == cr) {
                if (p == end) afterCr_ = true;
                else if (*p == '\n') ++p;
                cr = find(p, end, '\r');
            }
            if (lf < p) lf = find(p, end, '\n');
        }
    } else {
        for (const char* stop; (stop = find(p, end, terminator_)) != end; p = stop + 1) {
            if (lfTerminated_) {
                everyLineCrLf_ = everyLineCrLf_ && (stop > data ? stop[-1] : before) == '\r';
            }
            endLine(p, stop);
        }
    }
    publishItems();  // the views point into the chunk, which the next read overwrites
    if (p < end) holdOpen(p, end);
}

void ItemSplitter::finish() {
    if (open_) endLine(nullptr, nullptr);
    else if (summary().endsInBareLf) items_.emplace_back();
    publishItems();
}

bool ItemSplitter::tooLong(std::size_t size) {
    if (skipping_) return true;
    if (size <= kLongestListLine) return false;
    skipping_ = true;
    std::string().swap(carry_);
    if (skipped_) skipped_(lines_ + 1);
    return true;
}

void ItemSplitter::endLine(const char* from, const char* to) {
    const auto size = static_cast<std::size_t>(to - from);
    if (tooLong(carry_.size() + size)) {
        skipping_ = false;
    } else if (open_) {
        carry_.append(from, size);
        publishItems();
        items_.emplace_back(carry_);
        publishItems();
        carry_.clear();
    } else {
        items_.emplace_back(from, size);
        if (items_.size() >= kItemBatch) publishItems();
    }
    open_ = false;
    ++lines_;
}

void ItemSplitter::holdOpen(const char* from, const char* to) {
    open_ = true;
    const auto size = static_cast<std::size_t>(to - from);
    if (!tooLong(carry_.size() + size)) carry_.append(from, size);
}

void ItemSplitter::publishItems() {
    if (items_.empty()) return;
    list_.appendViews(std::span<const std::string_view>(items_));
    items_.clear();
}

ListFileSummary ReadItems(InputFile& file, PathList& list, ListFormat format,
                          const LongLineSkipped& skipped);

#ifndef _WIN32
// Whether the file holds a NUL anywhere. Read through on its own before any item is
// taken: a NUL late in a long file decides how its first line is split too.
bool HoldsNul(InputFile& file) {
    const LargePageBuffer buffer;
    while (const std::size_t got = file.read(buffer.data(), kReadSize))
        if (std::memchr(buffer.data(), '\0', got) != nullptr) return true;
    return false;
}
#endif

}  // namespace

ListFileSummary LoadTextListFile(CommandContext& ctx, PathList& list, const std::string& path,
                                 const LongLineSkipped& skipped) {
    const Presence presence = PresenceOf(ctx.fs, path, false);
    // A file system that could not tell fails the load as opening would, never "not found".
    if (!presence.isKnown()) throw systemError(presence.error());
    if (!presence.isPresent()) {
        ctx.messages.show("File not found", ctx.appTitle, MessageButtons::Ok, MessageIcon::None);
        return {};
    }
    ListFormat format = ctx.listFormat;
#ifdef _WIN32
    // Windows tools write lists in several encodings: the whole file is read once to tell
    // which (a byte that is no UTF-8 may come last), and its NULs are those of its text.
    const ListTextShape shape = SniffListText(*ctx.fs.openForReading(path), ctx.listsSayTheirFormat);
    if (ctx.listsSayTheirFormat)
        format = shape.holdsNul ? ListFormat::NulTerminated : ListFormat::WindowText;
    const std::unique_ptr<InputFile> file = ctx.fs.openForReading(path);
    DecodedListFile decoded(*file, shape, AppendAnsiAsUtf8);
    return ReadItems(decoded, list, format, skipped);
#else
    if (ctx.listsSayTheirFormat)
        format = HoldsNul(*ctx.fs.openForReading(path)) ? ListFormat::NulTerminated : ListFormat::WindowText;
    const std::unique_ptr<InputFile> file = ctx.fs.openForReading(path);
    return ReadItems(*file, list, format, skipped);
#endif
}

ListFileSummary ReadTextList(InputFile& file, PathList& list, ListFormat format,
                             const LongLineSkipped& skipped) {
#ifdef _WIN32
    // A stream is read once: its mark, else its first piece, tells how all of it is read.
    // The piece is small, so that the items of a slow pipe are not held back for long.
    constexpr std::size_t kLookAhead = std::size_t{64} << 10;
    std::string start(kLookAhead, '\0');
    std::size_t got = 0;
    while (got < start.size())
        if (const std::size_t more = file.read(start.data() + got, start.size() - got)) got += more;
        else break;
    start.resize(got);
    ListTextSniffer sniffer;
    sniffer.feed(start.data(), start.size());
    const ListTextShape shape = got < kLookAhead ? sniffer.whole() : sniffer.fromStart();
    DecodedListFile decoded(file, shape, AppendAnsiAsUtf8, std::move(start));
    return ReadItems(decoded, list, format, skipped);
#else
    return ReadItems(file, list, format, skipped);
#endif
}

namespace {

ListFileSummary ReadItems(InputFile& file, PathList& list, ListFormat format,
                          const LongLineSkipped& skipped) {
    const LargePageBuffer buffer;
    ItemSplitter splitter(list, format, skipped);
    while (const std::size_t got = file.read(buffer.data(), kReadSize))
        splitter.feed(buffer.data(), got);
    splitter.finish();
    return splitter.summary();
}

}  // namespace

}  // namespace tally
