// The platform of a person at the desktop: real message boxes, the system beep, the
// keyboard's state, the help viewer and modal runs with their own event loop.
#pragma once

#include "winkit/platform.h"

namespace wk {

class DesktopPlatform : public Platform {
public:
    int messageBox(QWidget* owner, const std::string& text, const std::string& caption,
                   Buttons buttons, Icon icon) override;
    void beep() override;
    bool keyDown(Key key) override;
    void help(QWidget* owner, HelpCommand command, int context) override;
    int runModal(Dialog& dialog) override;
};

}  // namespace wk
