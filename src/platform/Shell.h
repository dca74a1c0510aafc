// Opening web pages and folders with the desktop's own programs; never a command line.
#pragma once

#include <string>

namespace tally {

class Shell {
public:
    virtual ~Shell() = default;
    virtual void openWebPage(const std::string& url) = 0;
    virtual void openFolder(const std::string& path) = 0;
};

}  // namespace tally
