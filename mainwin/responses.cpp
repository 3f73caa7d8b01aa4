// The main window's response table: every control, menu command and message it answers.
#include "mainwin/cardswindow.h"

#include "mainwin/recentfiles.h"

void TCardsWindow::bindResponses()
{
    onTimer([this] { RefreshTick(); });
    // Binds 26 consecutive identifiers from idLetterA, so the buttons must be numbered in
    // alphabetical order: k = 2 binds idLetterA + 2 to 'c'. The lambda copies k, because the loop
    // variable is gone when a button is pressed.
    for (int k = 0; k < 26; ++k)
        onCommand(idLetterA + k, [this, k] { HandleLetter(static_cast<char>('a' + k)); });
    onCommand(idAdd, [this] { CmAdd(); });
    onCommand(idEdit, [this] { CmEdit(); });
    onCommand(idDelete, [this] { CmDelete(); });
    onCommand(idPrint, [this] { CmPrint(); });
    onCommand(idFind, [this] { HandleFind(); });
    onCommand(idPrev, [this] { HandlePrev(); });
    onCommand(idNext, [this] { HandleNext(); });
    onCommand(idTelBook, [this] { HandleTelBook(); });
    onCommand(idHelp, [this] { CmHelp(); });
    onCommand(idExit, [this] { CmExit(); });
    onCommand(cmFileNew, [this] { CmNewCardFile(); });
    onCommand(cmFileOpen, [this] { CmOpenCardFile(); });
    // One command per list position, from cmFileRecent to cmFileRecent + 3 at a capacity of 4.
    // Raising the capacity takes up further identifiers after these, which must be free.
    for (int k = 0; k < TRecentFiles::capacity; ++k)
        onCommand(cmFileRecent + k, [this, k] { CmRecentFile(k); });
    onCommand(cmFileImport, [this] { CmImport(); });
    onCommand(cmFileExport, [this] { CmExport(); });
    onCommand(cmFilePrintList, [this] { CmPrintCardList(); });
    // Drops don't come as commands: with this set, Qt delivers them to dragEnterEvent and
    // dropEvent.
    setAcceptDrops(true);
    onCommand(cmFileExit, [this] { CmExit(); });
    onCommand(cmHelpIndex, [this] { CmHelpIndex(); });
    onCommand(cmHelpAbout, [this] { CmAbout(); });
}
