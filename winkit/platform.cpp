#include "winkit/platform.h"

namespace wk {

int messageBox(QWidget* owner, const std::string& text, const std::string& caption,
               Buttons buttons, Icon icon)
{
    return platform().messageBox(owner, text, caption, buttons, icon);
}

void beep() { platform().beep(); }

bool keyDown(Key key) { return platform().keyDown(key); }

void help(QWidget* owner, HelpCommand command, int context)
{
    platform().help(owner, command, context);
}

}  // namespace wk
