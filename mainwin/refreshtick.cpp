// The once-a-second look at whether another user has changed the cards table.
#include "mainwin/cardswindow.h"

void TCardsWindow::RefreshTick()
{
    // A tick inside an error box's message loop (or inside another tick, or inside a
    // store call that waits for a file while its note goes up) would move the
    // cursors under the command that waits for the box, and a lasting failure would pile
    // up one box a second. Such a tick is dropped; the change is still there to be seen
    // by the next one.
    if (reportDepth > 0 || inTick || puttingUpWaitNote)
        return;
    if (!letterCursor.hasChanged())
        return;
    inTick = true;
    const Retcode letter = letterCursor.refresh();
    const Retcode anchor = letterAnchor.refresh();
    const Retcode find = findCursor.refresh();
    const Retcode scan = scanCursor.refresh();
    CheckError(letter);
    CheckError(anchor);
    CheckError(find);
    CheckError(scan);
    ShowCard(shownCursor());
    ShowTotal();
    inTick = false;
}
