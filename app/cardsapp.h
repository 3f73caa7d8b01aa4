// The application object: makes the main window on MAINWIN_DLG, runs the event loop
// until that window has closed, and keeps the run's status.
#pragma once

#include <memory>
#include <string>

class TCardsWindow;

class TCardsApp {
public:
    explicit TCardsApp(const std::string& name);
    virtual ~TCardsApp();
    TCardsApp(const TCardsApp&) = delete;
    TCardsApp& operator=(const TCardsApp&) = delete;

    // Initialisation, main-window creation, the event loop; returns when the main
    // window has closed (and has been destroyed). The result is also in status.
    int run();

    const std::string& name() const { return name_; }
    TCardsWindow* mainWindow() const { return mainWindow_.get(); }
    int status = 0;

protected:
    virtual void initApplication();
    virtual void initMainWindow();

private:
    std::string name_;
    std::unique_ptr<TCardsWindow> mainWindow_;
};
