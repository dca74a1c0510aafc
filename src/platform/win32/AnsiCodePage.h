// Text in the system's ANSI code page, as older Windows tools wrote list files, read as the
// UTF-8 the program keeps its paths in.
#pragma once

#include <string>
#include <string_view>

namespace tally {

/// The system's legacy ANSI code page: the one its locale names, whatever the process's
/// own active code page is (the program's manifest makes that UTF-8, which is no help in
/// reading a file an older tool wrote).
unsigned SystemAnsiCodePage();

/// Appends `bytes`, text in SystemAnsiCodePage(), to `out` as UTF-8. A byte the page does
/// not define becomes what Windows' own conversion makes of it.
void AppendAnsiAsUtf8(std::string_view bytes, std::string& out);

}  // namespace tally
