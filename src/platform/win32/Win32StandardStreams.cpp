// Standard input and output of tally-check on Windows, as the handles the process was
// given: bytes as they come, whatever they are connected to.
#include "batch/StandardStreams.h"

#include "platform/win32/ConsoleText.h"
#include "platform/win32/HandleInputFile.h"

#include <windows.h>

namespace tally::batch {
namespace {

class StandardInput : public InputFile {
public:
    std::size_t read(char* buffer, std::size_t size) override {
        const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
        if (in == nullptr || in == INVALID_HANDLE_VALUE) return 0;
        return ReadFromHandle(in, buffer, size);
    }
};

// A console is written in UTF-16, so that every name shows as it is; a pipe or a file gets
// the results' bytes as they are.
class StandardOutput : public OutputFile {
public:
    StandardOutput() : text_(1, false) {}
    void write(const char* data, std::size_t size) override { text_.write(data, size); }
    void commit() override {}

private:
    StandardText text_;
};

}  // namespace

std::unique_ptr<InputFile> OpenStandardInput() { return std::make_unique<StandardInput>(); }

std::unique_ptr<OutputFile> OpenStandardOutput() { return std::make_unique<StandardOutput>(); }

}  // namespace tally::batch
