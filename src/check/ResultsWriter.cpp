#include "check/ResultsWriter.h"

#include "platform/FileSystem.h"
#include "platform/PathList.h"
#include "platform/RuntimeError.h"

#include <cstring>

namespace tally {

ResultsWriter::ResultsWriter(OutputFile& out, ListFormat format)
    : out_(out),
      lineEnd_(ResultsLineEnd(format)),
      buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

void ResultsWriter::writeLine(const std::string& text) {
    refuseIfBroken();
    const std::size_t size = text.size() + lineEnd_.size();
    if (used_ + size > kBufferSize) flush();
    if (size > kBufferSize) {
        // An entry larger than the buffer goes straight to the file.
        write(text.data(), text.size());
        write(lineEnd_.data(), lineEnd_.size());
        return;
    }
    std::memcpy(buffer_.get() + used_, text.data(), text.size());
    std::memcpy(buffer_.get() + used_ + text.size(), lineEnd_.data(), lineEnd_.size());
    used_ += size;
}

void ResultsWriter::flush() {
    if (used_ == 0) return;
    const std::size_t size = used_;
    used_ = 0;
    write(buffer_.get(), size);
}

void ResultsWriter::refuseIfBroken() const {
    // After a refused write the file misses bytes somewhere in the middle: it must never
    // be put in place, whatever the caller does next.
    if (broken_) throw RuntimeError(errnum::PathFileAccess, "The file was not written completely");
}

void ResultsWriter::write(const char* data, std::size_t size) {
    refuseIfBroken();
    broken_ = true;
    out_.write(data, size);
    broken_ = false;
}

void ResultsWriter::commit() {
    refuseIfBroken();
    flush();
    out_.commit();
}

void WriteResults(const PathList& list, OutputFile& out, ListFormat format) {
    ResultsWriter writer(out, format);
    const int count = list.count();
    std::string line;
    for (int i = 1; i <= count; ++i) {
        list.copyText(i, line);
        writer.writeLine(line);
    }
    writer.commit();
}

}  // namespace tally
