/*
 * Shows the help button's contact message under the button's own error tag, so a failure to show
 * the box is reported through the context's reporter.
 */
#include "app/HelpCommand.h"

#include "app/CommandContext.h"
#include "app/ErrorTags.h"
#include "app/ErrorTrap.h"
#include "app/Product.h"
#include "platform/MessageBox.h"

#include <string>

namespace tally {

void ShowHelp(CommandContext& ctx) {
    ErrorTrap trap(tags::PushButton7, ctx.reporter);
    // Label 100 marks this single step if it fails.
    trap.step(100, [&] {
        ctx.messages.show(std::string("Questions? Please contact Team Quorvanta at ") + kContactPage,
                          ctx.appTitle, MessageButtons::Ok, MessageIcon::None);
    });
}

}  // namespace tally
