// The services the program asks of the desktop: message boxes, the beep, key state,
// help and modal runs. Everything goes through one replaceable Platform, so that tests
// can record and answer what a person would see (see scriptedplatform.h).
#pragma once

#include <string>

class QWidget;

namespace wk {

class Dialog;

enum class Icon { none, stop, exclamation, question };
enum class Buttons { ok, yesNo };
// Answers of a message box and results of a modal run.
enum Answer : int { idOk = 1, idCancel = 2, idYes = 6, idNo = 7 };
enum class Key { control, shift };
enum class HelpCommand { index, context };

inline constexpr const char* helpFileName = "RINGLORE.HLP";

class Platform {
public:
    virtual ~Platform() = default;
    // Shows a message box owned by owner; text may hold "\n" line breaks. Returns an Answer.
    virtual int messageBox(QWidget* owner, const std::string& text, const std::string& caption,
                           Buttons buttons, Icon icon) = 0;
    virtual void beep() = 0;
    // Whether the key is held down at this moment.
    virtual bool keyDown(Key key) = 0;
    // Opens the help file at its index or at a context number.
    virtual void help(QWidget* owner, HelpCommand command, int context) = 0;
    // Runs the dialog modally (its setupWindow has run) and returns its result.
    virtual int runModal(Dialog& dialog) = 0;
};

// The platform in use; the desktop one unless a test installed another.
Platform& platform();
// Installs p (not owned); nullptr brings back the desktop platform.
void setPlatform(Platform* p);

// Shorthands for the calls the program makes.
int messageBox(QWidget* owner, const std::string& text, const std::string& caption,
               Buttons buttons = Buttons::ok, Icon icon = Icon::none);
void beep();
bool keyDown(Key key);
void help(QWidget* owner, HelpCommand command, int context = 0);

}  // namespace wk
