// Edit and the lock on the shown card, met by another user in a second process.
#include "tests/cardedit/cardeditfixture.h"

#include "mainwin/cardswindow.h"
#include "tests/support/peer.h"

namespace {

class CardLocksTest : public CardEditTest {
protected:
    void SetUp() override
    {
        CardEditTest::SetUp();
        tables.addCards({cardRow(1, "Bob", "Stone"), cardRow(2, "Cleo", "Park")});
        tables.addTels({telRow(1, 1, "555-0101", "v", "Home", true)});
        window = std::make_unique<TCardsWindow>(CardFile(tables.cardsPath));
        window->showModeless();
        platform.clearRecords();
    }
    void TearDown() override
    {
        window.reset();
        CardEditTest::TearDown();
    }

    std::unique_ptr<TCardsWindow> window;
};

TEST_F(CardLocksTest, ACardLockedByAnotherUserOpensNoDialog)
{
    Peer other(tables.cardsPath);
    ASSERT_EQ(other.lockCard(1), stOk);
    click(*window, TCardsWindow::idEdit);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, "Record is locked");
    EXPECT_EQ(platform.boxes[0].caption, "Engin Error [9]");
    EXPECT_TRUE(platform.modalRuns.empty());
    EXPECT_TRUE(window->timerRunning(TCardsWindow::refreshTimerId));
}

TEST_F(CardLocksTest, TheEditedCardStaysLockedUntilTheDialogCloses)
{
    Peer other(tables.cardsPath);
    for (int answer : {wk::idOk, wk::idCancel}) {
        SCOPED_TRACE(answer);
        int whileOpen = -1;
        platform.scriptNextModal([&](wk::Dialog& d) {
            whileOpen = other.updateCard(1, 3, "Other");
            typeInto(d, TCardDialog::idSurname, "Stonemason");
            click(d, answer);
        });
        click(*window, TCardsWindow::idEdit);
        EXPECT_EQ(whileOpen, stRecordLocked);
        EXPECT_TRUE(platform.boxes.empty());
        EXPECT_EQ(other.updateCard(2, 3, "Parker"), stOk);   // other cards stay free
        EXPECT_EQ(other.lockCard(1), stOk);                  // released after the dialog
        EXPECT_EQ(other.unlockCard(1), stOk);
    }
    EXPECT_EQ(tables.cardsText(), "1 Bob Stonemason | 2 Cleo Parker");
}

}  // namespace
