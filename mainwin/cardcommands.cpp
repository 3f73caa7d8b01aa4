// Adding a card and editing the shown one, each in the card dialog with the refresh
// timer stopped, so that no refresh moves the window's cursors under the dialog.
#include "mainwin/cardswindow.h"

#include "cardedit/carddialog.h"
#include "store/engine/bstatus.h"
#include "winkit/platform.h"

#include <string>

void TCardsWindow::CmAdd()
{
    stopRefreshTimer();
    int result = 0;
    {
        TCardDialog dialog(this, "ADDCARD_DLG", &engine, &database, &scanCursor, cardFile.telPath(), 0);
        result = dialog.execute();
    }
    startRefreshTimer();

    if (result == wk::idOk) {
        CheckError(letterCursor.setToCursor(&scanCursor));
        // The initial of the card shown before the dialog: the controls are refilled
        // only below. A first byte that starts a longer character never equals a letter
        // button's letter, as any other non-letter.
        const int nameId = byFirstName->isChecked() ? idFirstName : bySurname->isChecked() ? idSurname : idCompany;
        const std::string name = controlText(nameId);
        lastLetter = name.empty() ? '\0' : name[0];
    } else {
        // Any other failure of the read is met again, and reported, by ShowCard below.
        if (letterCursor.getRecord() == stRecordDeleted) {
            const Retcode back = letterCursor.gotoPrev();
            if (back == stStartOfTable) {
                if (!CheckError(letterCursor.gotoNext()))
                    return;
            } else {
                CheckError(back);
            }
        }
    }
    letterMode = 1;
    ShowCard(letterCursor);
    ShowTotal();
}

void TCardsWindow::CmEdit()
{
    BCursor& cursor = shownCursor();
    if (!CheckError(cursor.getRecord()))
        return;
    const int lock = cursor.lockRecord();
    if (!CheckError(cursor.status))
        return;
    // A card that another user deleted passes the check with 50 but gives no lock.
    const bool locked = cursor.status == stOk;

    stopRefreshTimer();
    int result = 0;
    {
        TCardDialog dialog(this, "ADDCARD_DLG", &engine, &database, &cursor, cardFile.telPath(), 1);
        result = dialog.execute();
    }
    startRefreshTimer();

    if (locked) {
        CheckError(cursor.unlockRecord(lock));
    }
    if (result == wk::idOk)
        ShowCard(cursor);
    ShowTotal();
}
