// The platform of a person at the desktop: real message boxes, the system beep, the
// keyboard's state, the help viewer, modal runs with their own event loop and the note
// shown while the program waits for a file.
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
    std::string openFileName(QWidget* owner, const std::string& caption, const std::string& directory,
                             const std::string& filter) override;
    std::string saveFileName(QWidget* owner, const std::string& caption, const std::string& directory,
                             const std::string& filter) override;
    // The progress dialog, the print dialog and the multiple-file dialog (desktoptransfer.cpp).
    std::unique_ptr<Progress> beginProgress(QWidget* owner, const std::string& caption,
                                            const std::string& text) override;
    bool print(QWidget* owner, const std::string& caption, const PrintJob& job) override;
    std::vector<std::string> openFileNames(QWidget* owner, const std::string& caption, const std::string& directory,
                                           const std::string& filter) override;
    void waitNote(QWidget* owner, const std::string& text) override;
};

}  // namespace wk
