// Deleting the shown card, and after it every row of its telephone directory.
#include "mainwin/cardswindow.h"

#include "store/engine/brecord.h"
#include "store/engine/bstatus.h"
#include "store/cards/cardentries.h"
#include "store/cards/schema.h"
#include "store/cards/telno.h"
#include "winkit/platform.h"

#include <memory>

void TCardsWindow::CmDelete()
{
    BCursor& cursor = shownCursor();
    if (!CheckError(cursor.getRecord()))
        return;

    stopRefreshTimer();
    int answer = 0;
    {
        wk::Dialog confirm(this, "DELMSG_DLG");
        answer = confirm.execute();
    }
    startRefreshTimer();
    if (answer != wk::idOk)
        return;

    std::int32_t cardNo = 0;
    int blank = 0;
    if (!CheckError(cursor.ownRecord->getField(schema::cfCardNo, cardNo, blank)))
        return;

    Retcode status = cursor.deleteRec();
    // Only a card that this command deleted takes its telephone rows with it: a card
    // another user holds locked stays, and so must its directory.
    const bool cardDeleted = status == stOk;
    if (cardDeleted) {
        status = cursor.gotoPrev();
        if (status == stStartOfTable)
            status = cursor.gotoNext();   // the card that followed the deleted first card
    }
    CheckError(status);
    ShowCard(cursor);
    ShowTotal();
    if (!cardDeleted)
        return;

    auto tel = std::make_unique<BCursor>(&database, cardFile.telPath().c_str(), 0, 0);
    if (CheckError(tel->status)) {
        // An empty table ends the walk as its end does: the directory had no rows left
        // (or none at all), which is no error. A row that cannot go is reported and the
        // rest still go; the walk reports its own failures, so its answer adds nothing.
        (void)readCardEntries(
            *tel, cardNo,
            [&](const TTelNo&) { CheckError(tel->deleteRec()); },
            [this](int code) { return CheckError(code); }, EmptyTable::isEnd);
        (void)tel->close();   // closing cannot fail
    }
    tel.reset();
}
