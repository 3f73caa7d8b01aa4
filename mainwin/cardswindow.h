// The main window: owns the store session on the open card file (another one can be
// opened or made from the File menu), shows one card at a time with the card count and
// the position among the find hits, and re-reads the table once a second when another
// user has changed it.
#pragma once

#include "search/searchspec.h"
#include "store/cards/cardfile.h"
#include "store/engine/bcursor.h"
#include "store/engine/bdatabase.h"
#include "store/engine/bengine.h"
#include "mainwin/tradiobutton.h"
#include "mainwin/tstatic.h"
#include "winkit/dialog.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TCardsWindow : public wk::Dialog {
    Q_OBJECT
public:
    // The window opens its cursors on file and hands its telephone path to the
    // commands and dialogs that open the telephone table.
    explicit TCardsWindow(CardFile file, QWidget* parent = nullptr, const char* resourceName = "MAINWIN_DLG");
    ~TCardsWindow() override;

    void setupWindow() override;

    void ShowCard(BCursor& cursor);
    std::int32_t ShowTotal();
    void ShowHitCounter(std::int32_t delta);
    bool CheckAll();
    bool CheckError(int code);
    void RefreshTick();

    // Commands (mainwin/commands.cpp unless noted).
    void CmAdd();          // mainwin/cardcommands.cpp
    void CmEdit();         // mainwin/cardcommands.cpp
    void CmDelete();
    void CmPrint();
    void CmHelp();
    void CmHelpIndex();
    void CmAbout();
    void CmExit();
    // Moving cards in and out (mainwin/printcommand.cpp, mainwin/transfercommands.cpp).
    void CmPrintCardList();
    void CmImport();
    void CmExport();
    // Imports files (vCard or CSV) into the open card file, as Import... does.
    void importCardFiles(const std::vector<std::string>& files);
    // The card files of the File menu (mainwin/cardfilecommands.cpp).
    void CmNewCardFile();
    void CmOpenCardFile();
    void CmRecentFile(int index);
    // Leaves the open card file for file, set up as at start-up. A file that cannot be
    // opened is reported and the open one is kept. isNew: a card file just made, whose
    // emptiness is no news.
    bool openCardFile(const CardFile& file, bool isNew);
    // Whether the tables opened and the commands that need them are enabled.
    bool storeReady() const { return storeReady_; }
    // Searching responses (mainwin/searchcommands.cpp).
    void HandleLetter(char letter);
    void HandleNext();
    void HandlePrev();
    void HandleFind();
    void HandleTelBook();
    // The scans behind them, on scanCursor with CheckError (mainwin/searchcommands.cpp).
    bool CardMatches(BCursor& cursor, const TSearchSpec& spec);
    bool SearchFromStart(BCursor& target, const TSearchSpec& spec);
    bool SearchStep(BCursor& target, const TSearchSpec& spec);

    // Set before the set-up runs for a card file just made: no "Table is empty" box.
    bool cardFileIsNew = false;
    // Set before the first set-up runs: a card file that has cards shows the first one
    // without counting them, and totalPending tells that Total Cards is still to be
    // filled (the start-up calls ShowTotal once the window is on screen: counting a
    // large file reads all of it).
    bool countAfterShowing = false;
    bool totalPending = false;
    // Set before the first set-up runs: the card file goes first in the recent list at
    // once, but the settings file is written once the window is on screen
    // (TRecentFiles::flush), or at the latest when the window goes.
    bool recentAfterShowing = false;

    // The cursor whose card is on display.
    BCursor& shownCursor() { return letterMode ? letterCursor : findCursor; }
    void stopRefreshTimer();
    void startRefreshTimer();

    // Members, in declaration order.
    std::int32_t shownCardNo = 0;
    // Control objects, made after the store objects (in the constructor's body).
    std::unique_ptr<TStatic> firstNameText, surnameText, titleText, companyText, addressText,
        telNoText, notesText, totalCardsText, totalHitsText;
    std::unique_ptr<TRadioButton> byFirstName, bySurname, byCompany;
    TSearchSpec searchSpec;
    // The one holder of the open card file's paths; the cursors below stand on it.
    CardFile cardFile;
    // Set while a note of a wait for a file goes up (the store is inside a call then):
    // a tick arriving meanwhile waits for the next. Made before the store objects, which
    // may wait as they open.
    bool puttingUpWaitNote = false;
    BEngine engine;
    BDatabase database;
    BCursor letterCursor;
    BCursor letterAnchor;
    BCursor findCursor;
    BCursor scanCursor;
    char lastLetter = 'A';
    std::int16_t lastField = 1;
    int timerId = 0;
    int letterMode = 1;
    std::int32_t hitPosition = 0;

    // Control identifiers.
    enum : int {
        idByFirstName = 101, idFirstName = 102, idBySurname = 103, idSurname = 104,
        idTitle = 105, idByCompany = 106, idCompany = 107, idTelNo = 108, idAddress = 109,
        idNotes = 114, idTotalCards = 115, idTotalHits = 116, idLetterA = 120, idLetterZ = 145,
        idAdd = 150, idEdit = 151, idDelete = 152, idPrint = 153, idFind = 154, idPrev = 155,
        idNext = 156, idHelp = 159, idExit = 160, idTelBook = 201,
        cmFileNew = 301, cmFileOpen = 302, cmFileImport = 303, cmFileExport = 304, cmFilePrintList = 305,
        cmFileRecent = 321, cmFileExit = 310, cmHelpIndex = 600, cmHelpAbout = 602, refreshTimerId = 1,
        refreshPeriodMs = 1000,
    };

protected:
    // Escape is no command here: the card file closes by Exit or the window frame only,
    // never by a stray key.
    void reject() override {}
    // Dropped .vcf and .csv files are imported (mainwin/transfercommands.cpp).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void bindResponses();
    void showFirstCard();
    bool hasCards();
    void showImportedCards();
    void checkTelTable();
    BEngine* watchWaits(BEngine& store);
    // The set-up's part on the store, run again for every card file opened.
    bool setUpCardFile();
    void enableStoreCommands(bool enabled);
    void clearCard();
    void closeStore();
    void reopenStore(const CardFile& file);
    void showRecentFiles();
    // For the File menu's commands on the open card file: true when there is one, else
    // says so in one box (caption: the command's).
    bool hasCardFile(const char* caption);

    bool storeReady_ = false;

    // Set once the set-up has started the refresh timer: a window whose set-up failed
    // keeps running without one, whatever its commands do.
    bool refreshEnabled = false;
    // Error boxes open at this moment, and whether a tick is running: a tick that
    // arrives inside either waits for the next one.
    int reportDepth = 0;
    bool inTick = false;
};
