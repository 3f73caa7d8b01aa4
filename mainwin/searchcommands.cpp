// The main window's searching responses: the letter buttons (with Ctrl, the hits list),
// Find, Next and Prev, and the telephone directory button.
#include "mainwin/cardswindow.h"

#include "search/finddialog.h"
#include "search/hitsdialog.h"
#include "search/searchstepper.h"
#include "search/telbookdialog.h"
#include "store/engine/brecord.h"
#include "winkit/platform.h"

#include <optional>

namespace {

TSearchStepper stepperOf(TCardsWindow& w)
{
    return TSearchStepper(w.scanCursor, [&w](int code) { return w.CheckError(code); });
}

// Puts cursor on the card with that number; the status goes through the window's check.
void placeOnCard(TCardsWindow& w, BCursor& cursor, std::int32_t cardNo)
{
    BRecord key(&cursor);
    if (!w.CheckError(key.putField(1, cardNo)))
        return;
    w.CheckError(cursor.searchIndex(&key, searchFirst, 1));
}

// Ctrl held on a letter button: pick a card from the list of names with that initial.
void pickFromHitsList(TCardsWindow& w, char letter, std::int16_t field)
{
    w.stopRefreshTimer();
    int result = 0;
    std::optional<std::int32_t> firstHit;
    {
        THitsDialog dialog(&w, "HITS_DLG", &w.engine, &w.scanCursor, letter, field);
        result = dialog.execute();
        firstHit = dialog.firstHitCardNo();
    }
    w.startRefreshTimer();
    if (result != wk::idOk)
        return;
    w.lastLetter = letter;
    w.lastField = field;
    if (!w.CheckError(w.letterCursor.setToCursor(&w.scanCursor)))
        return;
    // A repeated press that runs past the last card with this initial goes back to the
    // first one, as after a first press.
    if (firstHit)
        placeOnCard(w, w.letterAnchor, *firstHit);
    w.letterMode = 1;
    w.ShowCard(w.letterCursor);
}

}  // namespace

bool TCardsWindow::CardMatches(BCursor& cursor, const TSearchSpec& spec)
{
    return stepperOf(*this).CardMatches(cursor, spec);
}

bool TCardsWindow::SearchFromStart(BCursor& target, const TSearchSpec& spec)
{
    return stepperOf(*this).SearchFromStart(target, spec);
}

bool TCardsWindow::SearchStep(BCursor& target, const TSearchSpec& spec)
{
    return stepperOf(*this).SearchStep(target, spec);
}

void TCardsWindow::HandleLetter(char letter)
{
    const std::int16_t field = isChecked(idByFirstName) ? 2 : isChecked(idBySurname) ? 3 : 4;
    // Ctrl before Shift: with both held the hits list opens.
    if (wk::keyDown(wk::Key::control)) {
        pickFromHitsList(*this, letter, field);
        return;
    }
    TSearchSpec spec;
    spec.fieldNo = field;
    spec.matchKind = FirstLetter;
    spec.example = std::string(1, letter);
    spec.browseAll = 0;
    spec.forward = wk::keyDown(wk::Key::shift) ? 0 : 1;
    if (letter == lastLetter && field == lastField) {
        if (!SearchStep(letterCursor, spec))
            CheckError(letterCursor.setToCursor(&letterAnchor));
    } else {
        if (!SearchFromStart(letterCursor, spec))
            return;
        lastLetter = letter;
        lastField = field;
        CheckError(letterAnchor.setToCursor(&letterCursor));
    }
    letterMode = 1;
    ShowCard(letterCursor);
}

void TCardsWindow::HandleNext()
{
    searchSpec.forward = 1;
    if (SearchStep(findCursor, searchSpec)) {
        enableControl(idPrev, true);
        ShowHitCounter(1);
    } else {
        SearchFromStart(findCursor, searchSpec);
        ShowHitCounter(0);
        enableControl(idPrev, false);
    }
    letterMode = 0;
    ShowCard(findCursor);
}

void TCardsWindow::HandlePrev()
{
    searchSpec.forward = 0;
    if (SearchStep(findCursor, searchSpec)) {
        ShowHitCounter(-1);
    } else {
        enableControl(idPrev, false);
        SearchFromStart(findCursor, searchSpec);
        ShowHitCounter(0);
    }
    letterMode = 0;
    ShowCard(findCursor);
}

void TCardsWindow::HandleFind()
{
    stopRefreshTimer();
    int result = 0;
    {
        TFindDialog dialog(this, "FINDCARD_DLG", &engine, &scanCursor, &searchSpec);
        result = dialog.execute();
    }
    startRefreshTimer();
    if (result != wk::idOk)
        return;
    ShowHitCounter(0);
    if (!SearchFromStart(findCursor, searchSpec))
        return;
    enableControl(idNext, true);
    enableControl(idPrev, false);
    letterMode = 0;
    ShowCard(findCursor);
}

void TCardsWindow::HandleTelBook()
{
    stopRefreshTimer();
    {
        TTelBookDialog dialog(this, "TELBOOK_DLG", &engine, &database, cardFile.telPath(), shownCardNo);
        dialog.execute();
    }
    startRefreshTimer();
}
