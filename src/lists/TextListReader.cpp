#include "lists/TextListReader.h"

#include "app/CommandContext.h"
#include "check/ExistenceTests.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/PathList.h"

#include <algorithm>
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
class ItemSplitter {
public:
    explicit ItemSplitter(PathList& list) : list_(list) {}

    void feed(const char* data, std::size_t size);
    /// Appends the items of every complete raw line in one batch.
    void publishCompleteLines();
    /// The end of the file: an unfinished raw line is complete now.
    void finish();

private:
    void endItem() { ends_.push_back(bytes_.size()); }
    void endRawLine() {
        endItem();
        complete_ = ends_.size();
        atRawLineStart_ = true;
    }

    PathList& list_;
    // Items packed end to end: item k is bytes_[ends_[k-1], ends_[k]); the bytes after the
    // last end are the item being read. One buffer instead of a string per item.
    std::string bytes_;
    std::vector<std::size_t> ends_;
    std::size_t complete_ = 0;  // items [0, complete_) belong to finished raw lines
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
        if (stop > p) {
            bytes_.append(p, stop);
            atRawLineStart_ = false;
        }
        p = stop;
        if (p == end) break;
        if (*p == '\n') {
            endItem();
            atRawLineStart_ = false;
            ++p;
            continue;
        }
        endRawLine();
        ++p;
        if (p == end) afterCr_ = true;
        else if (*p == '\n') ++p;
    }
}

void ItemSplitter::publishCompleteLines() {
    if (complete_ == 0) return;
    const std::size_t publishedBytes = ends_[complete_ - 1];
    list_.appendPacked(std::string_view(bytes_.data(), publishedBytes),
                       std::span<const std::size_t>(ends_.data(), complete_));
    // Keep what belongs to the raw line still being read, moved to the front.
    bytes_.erase(0, publishedBytes);
    ends_.erase(ends_.begin(), ends_.begin() + static_cast<std::ptrdiff_t>(complete_));
    for (std::size_t& end : ends_) end -= publishedBytes;
    complete_ = 0;
}

void ItemSplitter::finish() {
    if (!atRawLineStart_) endRawLine();
    publishCompleteLines();
}

}  // namespace

void LoadTextListFile(CommandContext& ctx, PathList& list, const std::string& path) {
    if (!FileIsPresent(ctx.fs, path)) {
        ctx.messages.show("File not found", ctx.appTitle, MessageButtons::Ok, MessageIcon::None);
        return;
    }
    const std::unique_ptr<InputFile> file = ctx.fs.openForReading(path);
    const auto buffer = std::make_unique_for_overwrite<char[]>(kReadSize);
    ItemSplitter splitter(list);
    for (;;) {
        const std::size_t got = file->read(buffer.get(), kReadSize);
        if (got == 0) break;
        splitter.feed(buffer.get(), got);
        splitter.publishCompleteLines();
    }
    splitter.finish();
}

}  // namespace tally
