/*
 * Cuts the name at its last blank until it fits 40 bytes; a blankless name stays whole.
 */
#include "app/Product.h"

namespace tally {

std::string SetAppTitle(std::string name) {
    do {
        const std::size_t blank = name.rfind(' ');
        if (blank == std::string::npos) break;
        name.erase(blank);
    } while (name.size() > 40);
    return name;
}

}  // namespace tally
