// Modal message boxes, as the commands ask for them.
#pragma once

#include <string>

namespace tally {

enum class MessageButtons { Ok, YesNo };
enum class MessageIcon { None, Exclamation };
enum class MessageAnswer { Ok, Yes, No };

class MessageBox {
public:
    virtual ~MessageBox() = default;
    /// Shows `text` exactly as given (CR LF and lone CR are line breaks) and waits for
    /// the user's answer.
    virtual MessageAnswer show(const std::string& text, const std::string& caption,
                               MessageButtons buttons, MessageIcon icon) = 0;
};

}  // namespace tally
