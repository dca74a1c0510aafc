// What the window hands the system's dialogs and boxes, and how it reads their answers.
#include "platform/win32/Win32CommonDialog.h"
#include "platform/win32/Win32MessageBox.h"

#include <gtest/gtest.h>

namespace tally {
namespace {

using namespace std::string_literals;

// SystemFilter replaces each '|' with a NUL and adds one more NUL at the end, so a trailing '|' or
// none gives the same result, an empty filter gives just two NULs, and UTF-8 text such as Ä
// arrives as its wide character.
TEST(Win32CommonDialog, TheFilterGoesToTheDialogWithEachPartEndedByANul) {
    const struct {
        std::string filter;
        std::wstring system;
    } cases[] = {
        {"Text Files (*.txt)|*.txt|All Files (*.*)|*.*|", L"Text Files (*.txt)\0*.txt\0All Files (*.*)\0*.*\0\0"s},
        {"All Files (*.*;*.*)|*.*;*.*|", L"All Files (*.*;*.*)\0*.*;*.*\0\0"s},
        {"Listen (*.txt)|*.txt", L"Listen (*.txt)\0*.txt\0\0"s},
        {"", L"\0\0"s},
        {"Ärger (*.txt)|*.txt|", L"\u00c4rger (*.txt)\0*.txt\0\0"s},
    };
    for (const auto& one : cases) EXPECT_EQ(Win32CommonDialog::SystemFilter(one.filter), one.system) << one.filter;
}

// FileNameFrom stops at the double NUL. A single path comes back alone, a multiple selection keeps
// the folder and names split by single NULs, and wide characters return as UTF-8, so é becomes C3
// A9.
TEST(Win32CommonDialog, TheDialogsAnswerBecomesFileNameInItsThreeForms) {
    const struct {
        std::wstring answer;
        std::string fileName;
    } cases[] = {
        {L"\0\0"s, ""},
        {L"C:\\lists\\a.txt\0\0"s, "C:\\lists\\a.txt"},
        {L"C:\\lists\0a.txt\0b c.txt\0\0"s, "C:\\lists\0a.txt\0b c.txt"s},
        {L"C:\\\0a.txt\0b.txt\0\0"s, "C:\\\0a.txt\0b.txt"s},
        {L"\\\\server\\share\0\u00e9t\u00e9.txt\0\0"s, "\\\\server\\share\0\xc3\xa9t\xc3\xa9.txt"s},
    };
    for (const auto& one : cases) EXPECT_EQ(Win32CommonDialog::FileNameFrom(one.answer), one.fileName);
}

TEST(Win32MessageBox, EveryLineBreakReachesTheBoxAsCrLf) {
    // A lone CR and a lone LF each become CRLF, while an existing CRLF stays one pair.
    EXPECT_EQ(Win32MessageBox::BoxText("a\r\nb\rc\nd"), L"a\r\nb\r\nc\r\nd");
    // This gives two breaks, not three: the first CR alone, then one CRLF.
    EXPECT_EQ(Win32MessageBox::BoxText("\r\r\n"), L"\r\n\r\n");
    // The literal is split before "e" so the compiler does not read e as another hex digit of
    // \x9f.
    EXPECT_EQ(Win32MessageBox::BoxText("Gr\xc3\xbc\xc3\x9f" "e"), L"Gr\u00fc\u00dfe");
}

}  // namespace
}  // namespace tally
