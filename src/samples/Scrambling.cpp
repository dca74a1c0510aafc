#include "samples/Scrambling.h"

#include "platform/RuntimeError.h"
#include "platform/Yield.h"

namespace tally {
namespace {

// Both directions share the walk: the length check, a yield per byte and the key
// position that runs through the key and starts again at its first byte.
template <class Combine>
std::string Transform(const std::string& text, const std::string& key, Yield& yield,
                      Combine combine) {
    if (text.size() > kScrambleLimit) throw RuntimeError(errnum::Overflow, "Overflow");
    if (!text.empty() && key.empty())
        throw RuntimeError(5, "Invalid procedure call or argument");
    std::string result;
    result.reserve(text.size());
    std::size_t p = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        yield.yield();
        const int c = static_cast<unsigned char>(text[i]);
        const int k = static_cast<unsigned char>(key[p]);
        if (++p == key.size()) p = 0;
        result.push_back(static_cast<char>(static_cast<unsigned char>(combine(c, k))));
    }
    return result;
}

}  // namespace

std::string ScrambleText(const std::string& text, const std::string& key, Yield& yield) {
    return Transform(text, key, yield, [](int c, int k) {
        int s = c + k;
        if (s > 255) s -= 255;  // 255, not 256: a sum of 256 becomes 1
        return s;
    });
}

std::string UnscrambleText(const std::string& text, const std::string& key, Yield& yield) {
    return Transform(text, key, yield, [](int d, int k) {
        int x = d - k;
        if (x < 1) x += 255;  // a difference of 0 becomes 255
        return x;
    });
}

}  // namespace tally
