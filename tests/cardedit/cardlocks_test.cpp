// Edit and the lock on the shown card, met by another user in a second process, on
// either engine: the refusal and its words do not depend on where the card file lives.
#include "tests/cardedit/cardwindowfixture.h"
#include "tests/support/peer.h"

namespace {

class CardLocksTest : public CardWindowTest {
protected:
    void SetUp() override
    {
        tables->addCards({cardRow(1, "Bob", "Stone"), cardRow(2, "Cleo", "Park")});
        tables->addTels({telRow(1, 1, "555-0101", "v", "Home", true)});
        openWindow();
    }
};
INSTANTIATE_ON_ENGINES(CardLocksTest);

TEST_P(CardLocksTest, ACardLockedByAnotherUserOpensNoDialog)
{
    Peer other(tables->cardsPath);
    ASSERT_EQ(other.lockCard(1), stOk);
    click(*window, TCardsWindow::idEdit);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, "Record is locked");
    EXPECT_EQ(platform.boxes[0].caption, "Engin Error [9]");
    EXPECT_TRUE(platform.modalRuns.empty());
    EXPECT_TRUE(window->timerRunning(TCardsWindow::refreshTimerId));
    // Given back, the card opens at the next Edit.
    ASSERT_EQ(other.unlockCard(1), stOk);
    platform.clearRecords();
    platform.scriptNextModal([](wk::Dialog& d) { click(d, wk::idCancel); });
    click(*window, TCardsWindow::idEdit);
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_EQ(platform.modalRuns.size(), 1u);
}

TEST_P(CardLocksTest, TheEditedCardStaysLockedUntilTheDialogCloses)
{
    Peer other(tables->cardsPath);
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
    EXPECT_EQ(tables->cardsText(), "1 Bob Stonemason | 2 Cleo Parker");
}

}  // namespace
