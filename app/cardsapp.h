// The application object: makes the main window on MAINWIN_DLG, runs the event loop
// until that window has closed, and keeps the run's status. Started from the desktop,
// it first offers to make the user's card file when there is none.
#pragma once

#include "store/cards/cardfile.h"

#include <memory>
#include <string>

class TCardsWindow;

class TCardsApp {
public:
    // startFile: the card file the main window opens at start-up. offerToMake: when it
    // does not exist, ask once whether to make it (empty), with its missing folders.
    TCardsApp(const std::string& name, CardFile startFile, bool offerToMake = false);
    virtual ~TCardsApp();
    TCardsApp(const TCardsApp&) = delete;
    TCardsApp& operator=(const TCardsApp&) = delete;

    // Initialisation, main-window creation, the event loop; returns when the main
    // window has closed (and has been destroyed). The result is also in status.
    int run();

    const std::string& name() const { return name_; }
    TCardsWindow* mainWindow() const { return mainWindow_.get(); }
    int status = 0;

    // The desktop entry's name (without .desktop) and the class of the program's windows.
    static constexpr const char* desktopFileName = "io.github.ringlore.Ringlore";
    static constexpr const char* windowClass = "Ringlore";

protected:
    virtual void initApplication();
    virtual void initMainWindow();

private:
    std::string name_;
    // Only what the main window is made on: from then on the window holds the open card file.
    CardFile startFile_;
    bool offerToMake_;
    std::unique_ptr<TCardsWindow> mainWindow_;
};
