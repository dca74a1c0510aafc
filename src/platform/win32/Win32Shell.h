// Web pages and folders opened by the shell on the address or path itself.
#pragma once

#include "platform/Shell.h"

namespace tally {

/// ShellExecuteW with the "open" verb on the text as it is: never a command line built
/// from it, so no character of it can start anything else.
class Win32Shell : public Shell {
public:
    void openWebPage(const std::string& url) override;
    void openFolder(const std::string& path) override;
};

}  // namespace tally
