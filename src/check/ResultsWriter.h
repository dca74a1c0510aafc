// Writing a list as a results file: one line per entry, every line ended alike.
#pragma once

#include "lists/ListFormat.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tally {

class OutputFile;
class PathList;

/// Buffers lines and hands them to an OutputFile in large writes. Nothing is visible at
/// the file's path until commit(); dropping the writer and the file uncommitted leaves
/// any earlier file exactly as it was.
class ResultsWriter {
public:
    /// Every line ends as `format` says: CR LF, LF or NUL.
    explicit ResultsWriter(OutputFile& out, ListFormat format = ListFormat::WindowText);

    /// The entry's bytes as they are, then the line end. Raises RuntimeError when the file
    /// refuses bytes (they may have been buffered from earlier lines).
    void writeLine(const std::string& text);
    /// Writes what is still buffered and puts the file in place. After any refused write
    /// it raises RuntimeError instead, and so does every later writeLine.
    void commit();

    static constexpr std::size_t kBufferSize = std::size_t{1} << 20;

private:
    void flush();
    void write(const char* data, std::size_t size);
    void refuseIfBroken() const;

    OutputFile& out_;
    std::string_view lineEnd_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    bool broken_ = false;
};

/// The whole list, first entry to last, then commit: for callers without a window (no
/// yield, no dialog). An empty list gives an empty file.
void WriteResults(const PathList& list, OutputFile& out, ListFormat format = ListFormat::WindowText);

}  // namespace tally
