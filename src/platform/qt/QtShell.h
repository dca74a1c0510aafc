// Web pages and folders opened through QDesktopServices.
#pragma once

#include "platform/Shell.h"

namespace tally {

class QtShell : public Shell {
public:
    void openWebPage(const std::string& url) override;
    void openFolder(const std::string& path) override;
};

}  // namespace tally
