#include "app/cardsapp.h"

#include "app/selftest.h"
#include "mainwin/cardswindow.h"
#include "winkit/helpviewer.h"
#include "winkit/pictures.h"

#include <QApplication>

#include <utility>

TCardsApp::TCardsApp(const std::string& name, CardFile startFile) : name_(name), startFile_(std::move(startFile)) {}

TCardsApp::~TCardsApp() = default;

void TCardsApp::initApplication()
{
    QApplication::setApplicationName(QString::fromStdString(name_));
    QApplication::setQuitOnLastWindowClosed(true);
    wk::installProgramIcon();
}

void TCardsApp::initMainWindow()
{
    mainWindow_ = std::make_unique<TCardsWindow>(startFile_, nullptr, "MAINWIN_DLG");
}

int TCardsApp::run()
{
    initApplication();
    initMainWindow();
    mainWindow_->showModeless();
    armSelfTest(*mainWindow_);
    // A main window that ended in its set-up is not shown; there is nothing to wait for.
    status = mainWindow_->isVisible() ? QApplication::exec() : 0;
    // The run ends with the main window; help opened from it goes with it.
    wk::closeHelpViewer();
    mainWindow_.reset();
    return status;
}
