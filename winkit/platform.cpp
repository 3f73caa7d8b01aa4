/*
 * Free functions that hand each request to whichever Platform is current. They look it up on every
 * call and keep no pointer, so a platform installed with setPlatform serves the very next call.
 */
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

std::string openFileName(QWidget* owner, const std::string& caption, const std::string& directory,
                         const std::string& filter)
{
    return platform().openFileName(owner, caption, directory, filter);
}

std::string saveFileName(QWidget* owner, const std::string& caption, const std::string& directory,
                         const std::string& filter)
{
    return platform().saveFileName(owner, caption, directory, filter);
}

// The caller owns the result and must hold it for as long as the work lasts, since releasing it
// ends the display.
std::unique_ptr<Progress> beginProgress(QWidget* owner, const std::string& caption, const std::string& text)
{
    return platform().beginProgress(owner, caption, text);
}

// A false result does not tell a cancelled dialog from a job that failed or was stopped.
bool print(QWidget* owner, const std::string& caption, const PrintJob& job)
{
    return platform().print(owner, caption, job);
}

std::vector<std::string> openFileNames(QWidget* owner, const std::string& caption, const std::string& directory,
                                       const std::string& filter)
{
    return platform().openFileNames(owner, caption, directory, filter);
}
// A note stays up until a second call with empty text, so calls come in pairs.
void waitNote(QWidget* owner, const std::string& text) { platform().waitNote(owner, text); }

}  // namespace wk
