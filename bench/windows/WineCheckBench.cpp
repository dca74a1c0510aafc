// tally-check.exe against the loop a Windows programmer writes, in one run on the same list
// of paths: read a line, GetFileAttributesW, write the line to one of two files. Both run
// as Windows programs (under Wine here), taking turns round after round so that a passing
// load on the machine falls on both alike; each keeps its best round. The one-thread
// comparison keeps both on the first processor.
//
// Usage: WineCheckBench LIST OUT_FOLDER TALLY_CHECK_EXE [ROUNDS]
//        LIST: UTF-8, CR LF lines (bench/check-under-wine.sh makes it and its tree)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>
#include <windows.h>

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::string Narrow(const std::wstring& wide) {
    std::string text(wide.size() * 3, '\0');
    text.resize(static_cast<std::size_t>(::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                                               text.data(), static_cast<int>(text.size()), nullptr,
                                                               nullptr)));
    return text;
}

// The plain loop, one thread: the list read in large pieces, each line converted to UTF-16
// and asked, and written to the exist or the missing file.
void PlainLoop(const std::wstring& list, const std::wstring& exist, const std::wstring& missing) {
    FILE* in = ::_wfopen(list.c_str(), L"rb");
    FILE* e = ::_wfopen(exist.c_str(), L"wb");
    FILE* m = ::_wfopen(missing.c_str(), L"wb");
    std::vector<char> buffer(1 << 20);
    std::string line;
    std::wstring wide;
    const auto ask = [&] {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        wide.resize(line.size());
        wide.resize(static_cast<std::size_t>(::MultiByteToWideChar(
            CP_UTF8, 0, line.data(), static_cast<int>(line.size()), wide.data(), static_cast<int>(wide.size()))));
        FILE* out = ::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES ? e : m;
        std::fwrite(line.data(), 1, line.size(), out);
        std::fwrite("\r\n", 1, 2, out);
        line.clear();
    };
    std::size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) {
        for (std::size_t i = 0; i < got; ++i) {
            if (buffer[i] == '\n') ask();
            else line += buffer[i];
        }
    }
    if (!line.empty()) ask();
    std::fclose(in);
    std::fclose(e);
    std::fclose(m);
}

// Runs the command line and waits; `oneCore` keeps the process on the first processor.
DWORD Run(std::wstring command, bool oneCore) {
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &start,
                          &process)) {
        std::fprintf(stderr, "cannot start: %s\n", Narrow(command).c_str());
        std::exit(2);
    }
    if (oneCore) ::SetProcessAffinityMask(process.hProcess, 1);
    ::ResumeThread(process.hThread);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return status;
}

std::string Slurp(const std::wstring& path) {
    std::string content;
    FILE* in = ::_wfopen(path.c_str(), L"rb");
    if (!in) return content;
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) content.append(buffer, got);
    std::fclose(in);
    return content;
}

long Lines(const std::string& text) { return static_cast<long>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: WineCheckBench LIST OUT_FOLDER TALLY_CHECK_EXE [ROUNDS]\n");
        return 2;
    }
    const std::wstring list = argv[1], out = std::wstring(argv[2]) + L"\\", tally = argv[3];
    const int rounds = argc > 4 ? _wtoi(argv[4]) : 5;
    const auto quoted = [](const std::wstring& s) { return L"\"" + s + L"\""; };
    const auto tallyCommand = [&](const std::wstring& tag, const std::wstring& extra) {
        return quoted(tally) + L" --files " + quoted(list) + L" --exist " + quoted(out + tag + L"-e") + L" --missing " +
               quoted(out + tag + L"-m") + L" --quiet" + extra;
    };

    PlainLoop(list, out + L"warm-e", out + L"warm-m");  // the caches warm for everyone alike
    double plain = 1e300, ours = 1e300, oneThread = 1e300;
    DWORD status = 0;
    for (int round = 0; round < rounds; ++round) {
        // The loop keeps to the first processor, as tally-check on one thread is kept.
        const DWORD_PTR before = ::SetThreadAffinityMask(::GetCurrentThread(), 1);
        auto start = std::chrono::steady_clock::now();
        PlainLoop(list, out + L"plain-e", out + L"plain-m");
        plain = std::min(plain, Seconds(start));
        ::SetThreadAffinityMask(::GetCurrentThread(), before);
        start = std::chrono::steady_clock::now();
        status = Run(tallyCommand(L"tc", L""), false);
        ours = std::min(ours, Seconds(start));
        start = std::chrono::steady_clock::now();
        Run(tallyCommand(L"one", L" --jobs 1"), true);
        oneThread = std::min(oneThread, Seconds(start));
        std::printf("round %d: plain %.3f s, tally-check %.3f s, tally-check on one thread %.3f s\n", round + 1,
                    plain, ours, oneThread);
        std::fflush(stdout);
    }
    const std::string e = Slurp(out + L"plain-e"), m = Slurp(out + L"plain-m");
    const bool same = Slurp(out + L"tc-e") == e && Slurp(out + L"tc-m") == m && Slurp(out + L"one-e") == e &&
                      Slurp(out + L"one-m") == m;
    std::printf("%ld paths: %ld exist, %ld do not\n", Lines(e) + Lines(m), Lines(e), Lines(m));
    std::printf("%-46s %8.3f s\n", "plain GetFileAttributesW loop, one processor", plain);
    std::printf("%-46s %8.3f s  ratio %5.2f\n", "tally-check.exe", ours, ours / plain);
    std::printf("%-46s %8.3f s  ratio %5.2f  (target <= 1.00) %s\n", "tally-check.exe --jobs 1, one processor",
                oneThread, oneThread / plain, oneThread / plain <= 1.0 ? "ok" : "OVER");
    std::printf("outputs identical to the plain loop's: %s; tally-check exit status %lu\n", same ? "yes" : "NO",
                static_cast<unsigned long>(status));
    return same ? 0 : 1;
}
