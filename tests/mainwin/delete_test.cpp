// Deleting the shown card and its telephone rows.
#include "tests/mainwin/windowfixture.h"

#include "store/engine/bcursor.h"
#include "store/engine/bdatabase.h"
#include "store/engine/bengine.h"
#include "store/engine/bstatus.h"

#include <QKeyEvent>

namespace {

// Deletes the shown card through the Delete button and checks the stored rows, the fields on the
// window and the boxes that came up. The helper queues the answer to the confirmation first and
// clicks second, because the dialog runs inside the click. The tests go from a refused
// confirmation over the choice of the next card and the telephone rows to a card locked elsewhere,
// first by another session in this process, then by another program. That last part has a fixture
// of its own, which reaches its tables through a pointer.
class DeleteTest : public WindowTest {
protected:
    // Answers the confirmation: Yes, No, or Escape; and notes whether the timer ran.
    void answerConfirmation(const char* how)
    {
        // The script runs after this function has returned, so it captures its own copy of the
        // answer; a string also compares by content, which two char pointers would not.
        const std::string answer = how;
        platform.scriptNextModal([this, answer](wk::Dialog& d) {
            timerRanDuringDialog = timerRunning();
            EXPECT_EQ(d.caption(), "Delete Card?");
            if (answer == "yes")
                QTest::mouseClick(d.controlAs<QAbstractButton>(1), Qt::LeftButton);
            else if (answer == "no")
                QTest::mouseClick(d.controlAs<QAbstractButton>(2), Qt::LeftButton);
            else
                QTest::keyClick(&d, Qt::Key_Escape);
        });
    }
    void deleteShown(const char* how = "yes")
    {
        answerConfirmation(how);
        click(TCardsWindow::idDelete);
    }
    // Starts true, so that a test's first EXPECT_FALSE on it fails if the confirmation never ran.
    bool timerRanDuringDialog = true;
};

TEST_F(DeleteTest, NoOrEscapeLeavesEverything)
{
    tables.addCards({card(1, "Anna", "Smith"), card(2, "Bob", "Stone")});
    // The first number is the entry, the second the card: both cards have an entry 1 here.
    tables.addTels({tel(1, 1, "555-0101"), tel(1, 2, "555-0202")});
    openWindow();
    for (const char* how : {"no", "escape"}) {
        SCOPED_TRACE(how);
        platform.clearRecords();
        deleteShown(how);
        EXPECT_EQ(platform.modalRuns, std::vector<std::string>{"DELMSG_DLG"});
        // Escape must end the dialog with the same result as the No button, whose id is 2.
        EXPECT_EQ(platform.modalResults, std::vector<int>{2});
        EXPECT_TRUE(platform.boxes.empty());
        EXPECT_FALSE(timerRanDuringDialog);
        EXPECT_TRUE(timerRunning());
        EXPECT_EQ(tables.cardsText(), "1 Anna Smith | 2 Bob Stone");
        EXPECT_EQ(tables.tels().size(), 2u);
        EXPECT_EQ(text(TCardsWindow::idFirstName), "Anna");
    }
}

TEST_F(DeleteTest, TheNeighbourOfTheDeletedCardIsShown)
{
    struct Case {
        int shown;              // position of the card to delete
        std::int32_t nowShown;  // card number shown afterwards
        const char* left;
    };
    // Positions count from 0 and card numbers from 1. Position 1 is Bob, card 2, and gives way to
    // card 1; position 0 has nothing before it, so card 2 follows; position 2 is card 3 and leaves
    // card 2 as the last.
    const Case cases[] = {
        {1, 1, "1 Anna Smith | 3 Cy Young"},   // middle: the card before
        {0, 2, "2 Bob Stone | 3 Cy Young"},    // first: the card that followed
        {2, 2, "1 Anna Smith | 2 Bob Stone"},  // last: the new last card
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // Every pass deletes a card, so each one gets tables of its own.
        TableDir fresh;
        fresh.addCards({card(1, "Anna", "Smith"), card(2, "Bob", "Stone"), card(3, "Cy", "Young")});
        openWindow(fresh.cardsPath);
        platform.clearRecords();
        showNth(c.shown);
        deleteShown();
        EXPECT_TRUE(platform.boxes.empty());
        EXPECT_FALSE(timerRanDuringDialog);
        EXPECT_TRUE(timerRunning());
        EXPECT_EQ(fresh.cardsText(), c.left);
        EXPECT_EQ(window->shownCardNo, c.nowShown);
        EXPECT_EQ(text(TCardsWindow::idTotalCards), "2");
        // The window works on tables in fresh's directory, so it has to go before fresh ends with
        // this pass.
        window.reset();
    }
}

TEST_F(DeleteTest, TheOnlyCardLeavesItsTextAndAnEmptyCount)
{
    CardRow only = card(1, "Anna", "Smith");
    only.city = "Oslo";
    tables.addCards({only});
    tables.addTels({tel(1, 1, "555-0101"), tel(2, 1, "555-0102")});
    openWindow();
    deleteShown();
    // With no card left to step to, two errors come up in this order: first the empty table, then
    // the missing current record. The old text stays on the window and only the count changes.
    ASSERT_EQ(platform.boxes.size(), 2u);
    EXPECT_EQ(platform.boxes[0].caption, "Engin Error [105]");
    EXPECT_EQ(platform.boxes[0].text, statusText(stTableEmpty));
    EXPECT_EQ(platform.boxes[1].caption, "Engin Error [410]");
    EXPECT_EQ(platform.boxes[1].text, statusText(stNoCurrentRecord));
    EXPECT_EQ(text(TCardsWindow::idFirstName), "Anna");
    // The city stands on the second line; the empty address fields keep their lines.
    EXPECT_EQ(text(TCardsWindow::idAddress), "\nOslo\n\n");
    EXPECT_EQ(text(TCardsWindow::idTotalCards), "0");
    EXPECT_EQ(tables.cardsText(), "");
    EXPECT_EQ(tables.telsText(), "");
}

TEST_F(DeleteTest, AllTheCardsTelephoneRowsGoAndNoOthers)
{
    tables.addCards({card(1, "Anna", "Smith"), card(2, "Bob", "Stone"), card(3, "Cy", "Young")});
    // Card 2's rows (1,2) and (2,2) follow one another; entry number 2 also belongs to
    // card 3, and card 3's row (2,3) lies between card 2's rows.
    tables.addTels({tel(1, 1, "a"), tel(1, 2, "b1"), tel(2, 2, "b2"), tel(2, 3, "c2"), tel(3, 2, "b3"),
                    tel(4, 3, "c4")});
    openWindow();
    showNth(1);
    deleteShown();
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_EQ(tables.cardsText(), "1 Anna Smith | 3 Cy Young");
    // A row reads entry/card, number, kind, description and default mark. The description is empty
    // here, hence the two spaces before N.
    EXPECT_EQ(tables.telsText(), "1/1 a v  N | 2/3 c2 v  N | 4/3 c4 v  N");
}

TEST_F(DeleteTest, CardWithoutRowsInAnEmptyDirectoryIsNoError)
{
    tables.addCards({card(1, "Anna", "Smith"), card(2, "Bob", "Stone")});
    openWindow();
    deleteShown();
    // An empty cards table is reported in a box, but a telephone table without rows must not be.
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_EQ(tables.cardsText(), "2 Bob Stone");
}

TEST_F(DeleteTest, CardLockedByAnotherUserKeepsItsRows)
{
    tables.addCards({card(1, "Anna", "Smith"), card(2, "Bob", "Stone")});
    tables.addTels({tel(1, 1, "a"), tel(1, 2, "b")});
    openWindow();
    // Another session holds the lock on card 1, as its card dialog would.
    BEngine engine(bEngineShared);
    BDatabase database(&engine);
    BCursor other(&database, tables.cardsPath.c_str(), 0, 0);
    // The first step of a new cursor lands on card 1, which is also the card the window shows.
    ASSERT_EQ(other.gotoNext(), stOk);
    // The returned value identifies the lock and is needed to release it; success is read from
    // status instead.
    const int lock = other.lockRecord();
    ASSERT_EQ(other.status, stOk);
    deleteShown();
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].caption, "Engin Error [9]");
    EXPECT_EQ(tables.cardsText(), "1 Anna Smith | 2 Bob Stone");
    // The refused card must keep its telephone rows too, or they would be lost while the card
    // stays.
    EXPECT_EQ(tables.tels().size(), 2u);
    EXPECT_EQ(text(TCardsWindow::idFirstName), "Anna");
    EXPECT_EQ(other.unlockRecord(lock), stOk);
}

TEST_F(DeleteTest, AfterAFindTheFoundCardIsDeleted)
{
    tables.addCards({card(1, "Anna", "Smith"), card(2, "Bob", "Stone"), card(3, "Cy", "Young")});
    openWindow();
    // The find cursor holds the shown card.
    EXPECT_EQ(window->findCursor.gotoBegin(), stOk);
    // gotoBegin stands before the first row, so two steps reach Bob, card 2.
    EXPECT_EQ(window->findCursor.gotoNext(), stOk);
    EXPECT_EQ(window->findCursor.gotoNext(), stOk);
    // The test puts the window in this state by hand instead of going through the find dialog.
    window->letterMode = 0;
    window->ShowCard(window->findCursor);
    deleteShown();
    EXPECT_EQ(tables.cardsText(), "1 Anna Smith | 3 Cy Young");
    EXPECT_EQ(window->shownCardNo, 1);
}

}  // namespace

#include "tests/support/peer.h"

namespace {

// Runs on the engines that INSTANTIATE_ON_ENGINES gives, and answers the confirmation with Yes
// throughout.
class TwoUserDelete : public TwoUserWindowTest {
protected:
    void deleteShown()
    {
        platform.scriptNextModal([](wk::Dialog& d) { QTest::mouseClick(d.controlAs<QAbstractButton>(1), Qt::LeftButton); });
        click(TCardsWindow::idDelete);
    }
};
INSTANTIATE_ON_ENGINES(TwoUserDelete);

// The other program's lock is refused with the message the card file has always given,
// and goes with that program when it is killed.
TEST_P(TwoUserDelete, ACardLockedByAnotherProgramIsRefusedUntilThatProgramEnds)
{
    tables->addCards({card(1, "Anna", "Smith"), card(2, "Bob", "Stone")});
    tables->addTels({tel(1, 1, "a"), tel(1, 2, "b")});
    openWindow();
    Peer other(tables->cardsPath);
    // Peer's calls return 0 when they succeed.
    ASSERT_EQ(other.lockCard(1), 0);
    deleteShown();
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].caption, "Engin Error [9]");
    EXPECT_EQ(platform.boxes[0].text, statusText(stRecordLocked));
    EXPECT_EQ(tables->cardsText(), "1 Anna Smith | 2 Bob Stone");
    EXPECT_EQ(tables->tels().size(), 2u);

    // The server lets a dead session's locks go a moment after its socket closes.
    other.kill();
    // Tries again for up to two seconds, and at least once. The records are cleared before each
    // try, so the condition sees only the latest one. The loop must end at the first delete
    // without a box, since another pass would go on to delete Bob.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    do {
        platform.clearRecords();
        deleteShown();
    } while (!platform.boxes.empty() && std::chrono::steady_clock::now() < until);
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_EQ(tables->cardsText(), "2 Bob Stone");
    EXPECT_EQ(tables->telsText(), "1/2 b v  N");
}

}  // namespace
