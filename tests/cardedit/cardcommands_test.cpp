// Add and Edit from the main window: the card dialog runs with the refresh timer stopped
// and, for Edit, the shown card locked; the window then shows the result.
#include "tests/cardedit/cardeditfixture.h"

#include "mainwin/cardswindow.h"

namespace {

// Puts a main window on top of the fixture's tables, so that the card dialog is reached through
// the window's own buttons and works on the window's own cursors.
class CardCommandsTest : public CardEditTest {
protected:
    void TearDown() override
    {
        // The window goes first: it has the tables open, and the fixture's TearDown should not
        // clear up beneath it.
        window.reset();
        CardEditTest::TearDown();
    }
    void openWindow()
    {
        window = std::make_unique<TCardsWindow>(CardFile(tables.cardsPath));
        window->showModeless();
        // Drops what opening the window recorded, so that a test counts just the boxes and dialogs
        // it causes itself.
        platform.clearRecords();
    }
    std::string text(int id) const { return window->controlText(id); }
    bool timerRunning() const { return window->timerRunning(TCardsWindow::refreshTimerId); }

    // Presses a main-window button while the script plays the user in the card dialog.
    void pressWithDialog(int id, std::function<void(TCardDialog&)> script)
    {
        // The script is queued first, since the click below runs the dialog to its end before it
        // returns. The timer is checked inside the dialog, the one moment when it has to stand
        // still.
        platform.scriptNextModal([this, script](wk::Dialog& d) {
            EXPECT_FALSE(timerRunning());
            // The cast is unchecked. It holds because the Add and Edit buttons, the ones used with
            // this method, open a card dialog first.
            script(static_cast<TCardDialog&>(d));
        });
        click(*window, id);
    }

    std::unique_ptr<TCardsWindow> window;
};

TEST_F(CardCommandsTest, AddShowsTheNewCardAndTheNewCount)
{
    tables.addCards({cardRow(1, "Bob", "Stone")});
    openWindow();
    EXPECT_EQ(text(TCardsWindow::idTotalCards), "1");
    pressWithDialog(TCardsWindow::idAdd, [this](TCardDialog& d) {
        EXPECT_EQ(d.editMode, 0);
        // Adding works on scanCursor and leaves letterCursor where it was; Edit is given
        // letterCursor, which stands on the shown card.
        EXPECT_EQ(d.cardsCursor, &window->scanCursor);
        typeInto(d, TCardDialog::idFirstName, "anna");
        typeInto(d, TCardDialog::idSurname, "über");
        addEntry(d, "555-0101", "Home", 'v');
        select(d, 0);
        click(d, TCardDialog::idDefaultEntry);
        click(d, wk::idOk);
    });
    // Two results, one from the entry dialog and one from the card dialog around it.
    EXPECT_EQ(platform.modalResults, (std::vector<int>{wk::idOk, wk::idOk}));
    EXPECT_TRUE(timerRunning());
    EXPECT_EQ(text(TCardsWindow::idFirstName), "Anna");
    EXPECT_EQ(text(TCardsWindow::idSurname), "über");
    EXPECT_EQ(text(TCardsWindow::idTelNo), "555-0101");
    EXPECT_EQ(text(TCardsWindow::idTotalCards), "2");
    EXPECT_EQ(window->shownCardNo, 2);
    EXPECT_EQ(window->letterMode, 1);
    EXPECT_EQ(window->lastLetter, 'B');   // the initial shown before the dialog
    EXPECT_EQ(tables.cardsText(), "1 Bob Stone | 2 Anna über");
    EXPECT_EQ(tables.telsText(), "1/2 555-0101 v Home Y");
}

TEST_F(CardCommandsTest, AddCancelledShowsTheLetterCursorsCardAgain)
{
    tables.addCards({cardRow(1, "Bob", "Stone"), cardRow(2, "Cleo", "Park")});
    openWindow();
    // The test moves the cursor behind the window's back, which still shows Bob. After Cancel the
    // window reads from letterCursor again, so Cleo appears.
    EXPECT_EQ(window->letterCursor.gotoNext(), stOk);   // onto card 2
    pressWithDialog(TCardsWindow::idAdd, [](TCardDialog& d) {
        typeInto(d, TCardDialog::idFirstName, "Never");
        click(d, wk::idCancel);
    });
    EXPECT_TRUE(timerRunning());
    EXPECT_EQ(text(TCardsWindow::idFirstName), "Cleo");
    EXPECT_EQ(text(TCardsWindow::idTotalCards), "2");
    EXPECT_EQ(tables.cards().size(), 2u);
}

TEST_F(CardCommandsTest, EditUpdatesTheShownCard)
{
    tables.addCards({cardRow(1, "Bob", "Stone"), cardRow(2, "Cleo", "Park")});
    tables.addTels({telRow(1, 1, "555-0101", "v", "Home", true)});
    openWindow();
    pressWithDialog(TCardsWindow::idEdit, [this](TCardDialog& d) {
        EXPECT_EQ(d.editMode, 1);
        EXPECT_EQ(d.cardsCursor, &window->letterCursor);
        EXPECT_EQ(d.controlText(TCardDialog::idFirstName), "Bob");
        typeInto(d, TCardDialog::idSurname, "stonemason");
        click(d, wk::idOk);
    });
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_TRUE(timerRunning());
    // OK raises the first letter on an edit too: "stonemason" was typed.
    EXPECT_EQ(text(TCardsWindow::idSurname), "Stonemason");
    EXPECT_EQ(text(TCardsWindow::idTelNo), "555-0101");
    EXPECT_EQ(tables.cardsText(), "1 Bob Stonemason | 2 Cleo Park");
}

// A card with three entries added from the main window and edited later, as the
// sqlite3 tool then sees both tables.
TEST_F(CardCommandsTest, AddThreeEntriesThenEditAsTheToolSeesIt)
{
    // The window opens on empty tables, so the new card gets number 1.
    openWindow();
    pressWithDialog(TCardsWindow::idAdd, [this](TCardDialog& d) {
        typeInto(d, TCardDialog::idFirstName, "Dora");
        addEntry(d, "555-0101", "Home", 'v');
        addEntry(d, "555-0102", "Office", 'f');
        addEntry(d, "dora@example.org", "Mail", 'e');
        // Lines count from 0, so this picks the second entry, the office number.
        select(d, 1);
        click(d, TCardDialog::idDefaultEntry);
        click(d, wk::idOk);
    });
    EXPECT_EQ(text(TCardsWindow::idTelNo), "555-0102");
    pressWithDialog(TCardsWindow::idEdit, [this](TCardDialog& d) {
        ASSERT_EQ(d.directoryList->count(), 3);
        // The default moves from the second entry to the third before the first is deleted. The
        // deleted entry is thus not the default, and OK still finds one.
        select(d, 2);
        click(d, TCardDialog::idDefaultEntry);
        select(d, 0);
        click(d, TCardDialog::idDeleteEntry);
        click(d, wk::idOk);
    });
    // One box: the question asked on deleting the entry. OK itself adds none.
    EXPECT_EQ(captions(), std::vector<std::string>{"Delete Card"});
    EXPECT_EQ(text(TCardsWindow::idTelNo), "Dora@example.org");

    std::string cards, tels;
    ASSERT_EQ(sqlite3Tool(tables.cardsPath, "SELECT CardNo, FirstName, Tel FROM CARDS;", &cards), 0);
    ASSERT_EQ(sqlite3Tool(tables.telPath, "SELECT * FROM TEL ORDER BY CardNo, EntryNo;", &tels), 0);
    EXPECT_EQ(cards, "1|Dora|Dora@example.org\n");
    // The entries that are left keep their numbers 2 and 3 and are not renumbered, and the former
    // default now carries N.
    EXPECT_EQ(tels, "2|1|555-0102|f|Office|N\n3|1|dora@example.org|e|Mail|Y\n");
}

// The shown card went under another user: there is nothing to lock, the dialog tells
// so and closes, and no release of a lock never taken is reported.
TEST_F(CardCommandsTest, EditOfACardAnotherUserDeletedOpensNoDialog)
{
    tables.addCards({cardRow(1, "Bob", "Stone"), cardRow(2, "Cleo", "Park")});
    openWindow();
    // Deleted after the window has read and shown card 1, so the window learns of it only when
    // Edit tries to lock the card.
    execSql(tables.cardsPath, "DELETE FROM CARDS WHERE CardNo = 1");
    click(*window, TCardsWindow::idEdit);
    EXPECT_TRUE(platform.modalRuns.empty());
    // Exactly one box; a second would mean that the release of a lock not held was reported too.
    ASSERT_EQ(captions(), std::vector<std::string>{"Engine error: "});
    EXPECT_EQ(platform.boxes[0].text, "Another user deleted record");
    // The timer has to start again on this early way out as well, or the window would stop
    // refreshing after a failed Edit.
    EXPECT_TRUE(timerRunning());
}

}  // namespace
