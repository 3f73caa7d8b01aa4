#include "app/cardsapp.h"

#include "app/firstpaint.h"
#include "app/selftest.h"
#include "mainwin/cardfilemaker.h"
#include "mainwin/cardswindow.h"
#include "mainwin/recentfiles.h"
#include "winkit/deferredicons.h"
#include "winkit/helpviewer.h"
#include "winkit/pictures.h"
#include "winkit/platform.h"

#include <QApplication>
#include <QGuiApplication>

#include <sys/stat.h>

#include <utility>

namespace {

bool exists(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// Asks whether to make the card file; true when it is there now. Declined or failed,
// nothing is left behind and the window meets the missing file as at any start.
bool offerToMake(const std::string& path)
{
    const int answer = wk::messageBox(nullptr,
                                      "You have no card file yet.\nMake an empty one now?\n\n" + path,
                                      "Ringlore", wk::Buttons::yesNo, wk::Icon::question);
    if (answer != wk::idYes)
        return false;
    std::string error;
    if (makeCardFile(path, true, error) != stOk) {
        wk::messageBox(nullptr, error, "Ringlore", wk::Buttons::ok, wk::Icon::stop);
        return false;
    }
    return true;
}

}  // namespace

TCardsApp::TCardsApp(const std::string& name, CardFile startFile, bool offerToMake)
    : name_(name), startFile_(std::move(startFile)), offerToMake_(offerToMake)
{
}

TCardsApp::~TCardsApp() = default;

void TCardsApp::initApplication()
{
    // The application's name is its windows' class on X11 (the version in name_ would
    // change it from release to release), the desktop file name its id on Wayland: the
    // desktop entry's StartupWMClass and file name match them, so that the desktop
    // shows the window as the entry's.
    QApplication::setApplicationName(QString::fromLatin1(windowClass));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(desktopFileName));
    QApplication::setQuitOnLastWindowClosed(true);
    wk::installDeferredIconStyle();
    wk::installProgramIcon();
}

void TCardsApp::initMainWindow()
{
    const bool made = offerToMake_ && !exists(startFile_.cardsPath()) && offerToMake(startFile_.cardsPath());
    mainWindow_ = std::make_unique<TCardsWindow>(startFile_, nullptr, "MAINWIN_DLG");
    mainWindow_->cardFileIsNew = made;
    mainWindow_->countAfterShowing = true;
    mainWindow_->recentAfterShowing = true;
}

int TCardsApp::run()
{
    initApplication();
    initMainWindow();
    mainWindow_->showModeless();
    countAfterFirstPaint(*mainWindow_);
    afterFirstPaint(*mainWindow_, [] { TRecentFiles::flush(); });
    armSelfTest(*mainWindow_);
    armQuitOnFirstShow(*mainWindow_);
    // A main window that ended in its set-up is not shown; there is nothing to wait for.
    status = mainWindow_->isVisible() ? QApplication::exec() : 0;
    // The run ends with the main window; help opened from it goes with it.
    wk::closeHelpViewer();
    mainWindow_.reset();
    return status;
}
