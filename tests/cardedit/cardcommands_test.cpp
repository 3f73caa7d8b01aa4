// Add and Edit from the main window: the card dialog runs with the refresh timer stopped
// and, for Edit, the shown card locked; the window then shows the result.
#include "tests/cardedit/cardeditfixture.h"

#include "mainwin/cardswindow.h"

namespace {

class CardCommandsTest : public CardEditTest {
protected:
    void TearDown() override
    {
        window.reset();
        CardEditTest::TearDown();
    }
    void openWindow()
    {
        window = std::make_unique<TCardsWindow>();
        window->showModeless();
        platform.clearRecords();
    }
    std::string text(int id) const { return window->controlText(id); }
    bool timerRunning() const { return window->timerRunning(TCardsWindow::refreshTimerId); }

    // Presses a main-window button while the script plays the user in the card dialog.
    void pressWithDialog(int id, std::function<void(TCardDialog&)> script)
    {
        platform.scriptNextModal([this, script](wk::Dialog& d) {
            EXPECT_FALSE(timerRunning());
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
        EXPECT_EQ(d.cardsCursor, &window->scanCursor);
        typeInto(d, TCardDialog::idFirstName, "anna");
        typeInto(d, TCardDialog::idSurname, "über");
        addEntry(d, "555-0101", "Home", 'v');
        select(d, 0);
        click(d, TCardDialog::idDefaultEntry);
        click(d, wk::idOk);
    });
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
    window->letterCursor.gotoNext();   // onto card 2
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
    EXPECT_EQ(text(TCardsWindow::idSurname), "Stonemason");
    EXPECT_EQ(text(TCardsWindow::idTelNo), "555-0101");
    EXPECT_EQ(tables.cardsText(), "1 Bob Stonemason | 2 Cleo Park");
}

}  // namespace
