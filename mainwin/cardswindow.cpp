#include "mainwin/cardswindow.h"

#include "errorcheck/errorcheck.h"
#include "mainwin/recentfiles.h"
#include "winkit/platform.h"

#include <utility>

TCardsWindow::TCardsWindow(CardFile file, QWidget* parent, const char* resourceName)
    : wk::Dialog(parent, resourceName),
      cardFile(std::move(file)),
      engine(bEngineShared),
      database(watchWaits(engine)),
      letterCursor(&database, cardFile.cardsPath().c_str(), 0, 0),
      letterAnchor(&database, cardFile.cardsPath().c_str(), 0, 0),
      findCursor(&database, cardFile.cardsPath().c_str(), 0, 0),
      scanCursor(&database, cardFile.cardsPath().c_str(), 0, 0)
{
    // Failures to open stay in the objects' status until the set-up checks them.
    firstNameText = std::make_unique<TStatic>(this, idFirstName);
    surnameText = std::make_unique<TStatic>(this, idSurname);
    titleText = std::make_unique<TStatic>(this, idTitle);
    companyText = std::make_unique<TStatic>(this, idCompany);
    telNoText = std::make_unique<TStatic>(this, idTelNo);
    addressText = std::make_unique<TStatic>(this, idAddress);
    notesText = std::make_unique<TStatic>(this, idNotes);
    totalCardsText = std::make_unique<TStatic>(this, idTotalCards);
    totalHitsText = std::make_unique<TStatic>(this, idTotalHits);
    byFirstName = std::make_unique<TRadioButton>(this, idByFirstName);
    bySurname = std::make_unique<TRadioButton>(this, idBySurname);
    byCompany = std::make_unique<TRadioButton>(this, idByCompany);
    bindResponses();
}

TCardsWindow::~TCardsWindow()
{
    // No tick may reach a window that is going away.
    killTimer(timerId);
    TRecentFiles::flush();
    closeStore();
    // The store objects now go in reverse order of declaration: scanCursor, findCursor,
    // letterAnchor, letterCursor, database, engine.
}

void TCardsWindow::closeStore()
{
    if (letterCursor.isOpen) {
        CheckError(letterCursor.close());
    }
    if (engine.isOpen) {
        CheckError(engine.status);
        CheckError(engine.close());
    }
}

void TCardsWindow::setupWindow()
{
    wk::Dialog::setupWindow();
    // A card file set up shows the list itself, with itself first.
    if (!setUpCardFile())
        showRecentFiles();
}

bool TCardsWindow::setUpCardFile()
{
    // Until the tables have opened, a card typed or a search begun could not be kept.
    storeReady_ = false;
    enableStoreCommands(false);
    if (!CheckAll())
        return false;
    if (!letterCursor.isOpen) {
        wk::messageBox(this, "cursor isOpen = FALSE", "msg", wk::Buttons::ok, wk::Icon::none);
        return false;
    }
    enableStoreCommands(true);
    checkTelTable();
    byFirstName->check();
    lastLetter = 'A';
    lastField = 1;
    letterMode = 1;
    hitPosition = 0;
    totalPending = countAfterShowing && hasCards();
    countAfterShowing = false;
    if (totalPending)
        showFirstCard();
    else if (ShowTotal() > 0)
        showFirstCard();
    else if (!cardFileIsNew)
        wk::messageBox(this, "Table is empty", "Ringlore", wk::Buttons::ok, wk::Icon::exclamation);
    searchSpec.fieldNo = -1;
    searchSpec.matchKind = -1;
    searchSpec.example.clear();
    searchSpec.browseAll = 1;
    searchSpec.forward = 0;
    searchSpec.hitCount = 0;
    enableControl(idNext, false);
    enableControl(idPrev, false);
    refreshEnabled = true;
    startRefreshTimer();
    storeReady_ = true;
    if (std::exchange(recentAfterShowing, false))
        TRecentFiles::addLater(cardFile.cardsPath());
    else
        TRecentFiles::add(cardFile.cardsPath());
    showRecentFiles();
    return true;
}

// Everything that reads or writes the tables: what is left usable is the File and Help
// menus, Print, Help and Exit.
void TCardsWindow::enableStoreCommands(bool enabled)
{
    for (int id = idLetterA; id <= idLetterZ; ++id)
        enableControl(id, enabled);
    for (int id : {idAdd, idEdit, idDelete, idFind, idPrev, idNext, idTelBook})
        enableControl(id, enabled);
}

// Before the cursors open (they may wait for a file another program holds), the engine
// is told to show the user what is being waited for.
BEngine* TCardsWindow::watchWaits(BEngine& store)
{
    store.setBusyObserver([this](const BusyWait& wait) {
        puttingUpWaitNote = true;
        wk::waitNote(this, wait.ended ? std::string() : "Waiting for " + wait.path + ", which another program is using");
        puttingUpWaitNote = false;
    });
    return &store;
}

// The telephone table is opened once here, through the same check as the cards table, so
// that a missing or damaged TEL.DB is told at start and not first at an Add or Edit. The
// cards stay on view whatever it says: browsing needs only them, and each command that
// needs the telephone table reports its own error.
void TCardsWindow::checkTelTable()
{
    BCursor tel(&database, cardFile.telPath().c_str(), 0, 0);
    CheckError(tel.status);
}

// Whether the cards table has a card, without counting them. Any failure is left for the
// count to meet and report.
bool TCardsWindow::hasCards()
{
    return scanCursor.gotoBegin() == stOk && scanCursor.gotoNext() == stOk;
}

// The first card in index order, found by a browse-all search from the start.
void TCardsWindow::showFirstCard()
{
    TSearchSpec browseAll;
    browseAll.browseAll = 1;
    if (SearchFromStart(letterCursor, browseAll))
        ShowCard(letterCursor);
}

bool TCardsWindow::CheckAll()
{
    return CheckError(engine.status) && CheckError(database.status)
           && CheckError(letterCursor.status) && CheckError(letterAnchor.status)
           && CheckError(findCursor.status) && CheckError(scanCursor.status);
}

bool TCardsWindow::CheckError(int code)
{
    ++reportDepth;
    const bool ok = windowCheckError(this, engine, code);
    --reportDepth;
    return ok;
}

void TCardsWindow::stopRefreshTimer() { killTimer(timerId); }

void TCardsWindow::startRefreshTimer()
{
    if (refreshEnabled)
        timerId = setTimer(refreshTimerId, refreshPeriodMs);
}
