// The main window's small commands: Print, Help, Index, About and Exit.
#include "mainwin/cardswindow.h"

#include "winkit/platform.h"

void TCardsWindow::CmPrint()
{
    wk::messageBox(this, "Not so fast Watson!\nTune into the next version of...\n\nRinglore v3.0",
                   "Ringlore", wk::Buttons::ok, wk::Icon::exclamation);
}

void TCardsWindow::CmHelp() { wk::help(this, wk::HelpCommand::index); }

void TCardsWindow::CmHelpIndex() { wk::help(this, wk::HelpCommand::index); }

// The refresh timer keeps running: the About box does not touch the store.
void TCardsWindow::CmAbout()
{
    wk::Dialog about(this, "ABOUT_DLG");
    about.execute();
}

void TCardsWindow::CmExit()
{
    stopRefreshTimer();
    closeWith(wk::idOk);
}
