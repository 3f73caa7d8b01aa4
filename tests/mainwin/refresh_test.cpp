// The refresh tick against another user (the sqlite3 tool) changing the cards table.
#include "tests/mainwin/windowfixture.h"

#include "store/engine/brecord.h"
#include "store/engine/bstatus.h"
#include "store/cards/schema.h"

#include <functional>

namespace {

class RefreshTest : public WindowTest {
protected:
    void SetUp() override
    {
        tables.addCards({card(1, "Anna", "Smith"), card(2, "Bob", "Stone"), card(3, "Cy", "Young")});
    }
    void otherUser(const std::string& sql)
    {
        std::string out;
        ASSERT_EQ(sqlite3Tool(tables.cardsPath, sql, &out), 0) << out;
    }
};

TEST_F(RefreshTest, AnotherUsersChangeIsShownAtTheNextTick)
{
    openWindow();
    otherUser("UPDATE CARDS SET Surname = 'Smythe' WHERE CardNo = 1;"
              "INSERT INTO CARDS (CardNo, FirstName) VALUES (9, 'Dag');");
    window->RefreshTick();
    EXPECT_EQ(text(TCardsWindow::idSurname), "Smythe");
    EXPECT_EQ(text(TCardsWindow::idTotalCards), "4");
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(RefreshTest, DeletedCardGivesWayToThePreviousOne)
{
    openWindow();
    showNth(2);
    ASSERT_EQ(window->shownCardNo, 3);
    otherUser("DELETE FROM CARDS WHERE CardNo IN (2, 3);");
    window->RefreshTick();
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_EQ(window->shownCardNo, 1);
    EXPECT_EQ(text(TCardsWindow::idFirstName), "Anna");
    EXPECT_EQ(text(TCardsWindow::idTotalCards), "1");
}

TEST_F(RefreshTest, StepBackFromAGoneCardShowsTheCardUnderTheCursor)
{
    openWindow();
    showNth(1);
    otherUser("DELETE FROM CARDS WHERE CardNo = 2;");
    // The window has not seen the deletion yet: showing the card again steps back and
    // must show card 1's fields, not what the failed read left behind.
    window->ShowCard(window->letterCursor);
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_EQ(window->shownCardNo, 1);
    EXPECT_EQ(text(TCardsWindow::idSurname), "Smith");
}

TEST_F(RefreshTest, DeletedFirstCardReportsStartOfTable)
{
    openWindow();
    otherUser("DELETE FROM CARDS WHERE CardNo = 1;");
    window->RefreshTick();
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].caption, "Engin Error [102]");
    EXPECT_EQ(platform.boxes[0].text, statusText(stStartOfTable));
    EXPECT_EQ(text(TCardsWindow::idFirstName), "Anna");
    EXPECT_EQ(text(TCardsWindow::idTotalCards), "2");
}

TEST_F(RefreshTest, WithoutAnotherUsersChangeNothingIsReread)
{
    openWindow();
    // A write of this window's own session is no other user's change: the tick does not
    // look again, so the screen keeps the old text.
    BCursor own(&window->database, tables.cardsPath.c_str(), 0, 0);
    ASSERT_EQ(own.gotoNext(), stOk);
    ASSERT_EQ(own.getRecord(), stOk);
    BRecord changed(*own.ownRecord);
    ASSERT_EQ(changed.putField(schema::cfSurname, "Quiet"), stOk);
    ASSERT_EQ(own.updateRec(&changed), stOk);
    window->RefreshTick();
    EXPECT_EQ(text(TCardsWindow::idSurname), "Smith");
    window->ShowCard(window->letterCursor);
    EXPECT_EQ(text(TCardsWindow::idSurname), "Quiet");
    EXPECT_TRUE(platform.boxes.empty());
}

}  // namespace

// A platform that lets a tick arrive while the first message box is open, as the
// desktop's message loop would.
class TickInsideBox : public wk::ScriptedPlatform {
public:
    std::function<void()> duringBox;
    int messageBox(QWidget* owner, const std::string& text, const std::string& caption,
                   wk::Buttons buttons, wk::Icon icon) override
    {
        if (duringBox) {
            auto f = std::move(duringBox);
            duringBox = nullptr;
            f();
        }
        return ScriptedPlatform::messageBox(owner, text, caption, buttons, icon);
    }
};

namespace {

TEST_F(RefreshTest, TickWhileAnErrorBoxIsOpenWaitsForTheNextTick)
{
    openWindow();
    // The scripted platform of the fixture is replaced for this test.
    TickInsideBox boxes;
    otherUser("DELETE FROM CARDS WHERE CardNo = 1;");
    boxes.duringBox = [&] {
        otherUser("UPDATE CARDS SET Surname = 'Later' WHERE CardNo = 2;");
        window->RefreshTick();
    };
    window->RefreshTick();
    // The tick inside the box neither re-read the table nor opened a second box.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Engin Error [102]");
    // The change made while the box was open is still there for the next tick.
    window->RefreshTick();
    EXPECT_EQ(boxes.boxes.size(), 2u);
    window.reset();
}

}  // namespace

namespace {

TEST_F(WindowTest, TickWhileACommandsErrorBoxIsOpenWaitsForTheNextTick)
{
    tables.addCards({card(1, "Anna", "Smith")});
    openWindow();
    TickInsideBox boxes;
    boxes.scriptNextModal([](wk::Dialog& d) { d.closeWith(wk::idOk); });
    // Deleting the only card reports the empty table on stepping back; while that box is
    // open another user adds a card and a tick arrives.
    boxes.duringBox = [&] {
        std::string out;
        ASSERT_EQ(sqlite3Tool(tables.cardsPath, "INSERT INTO CARDS (CardNo, FirstName) VALUES (5, 'Eve');", &out), 0)
            << out;
        window->RefreshTick();
    };
    click(TCardsWindow::idDelete);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].caption, "Engin Error [105]");
    EXPECT_EQ(boxes.boxes[1].caption, "Engin Error [410]");
    // The next tick sees the new card.
    boxes.clearRecords();
    window->RefreshTick();
    EXPECT_EQ(text(TCardsWindow::idTotalCards), "1");
    window.reset();
}

}  // namespace

#include "tests/support/peer.h"

namespace {

// Another copy of the program in a process of its own, on either engine.
class TwoUsers : public TwoUserWindowTest {
protected:
    void SetUp() override
    {
        tables->addCards({card(1, "Anna", "Smith"), card(2, "Bob", "Stone"), card(3, "Cy", "Young")});
    }
};
INSTANTIATE_ON_ENGINES(TwoUsers);

TEST_P(TwoUsers, AnotherProgramsAddAndChangeAreShownWithinTheTick)
{
    openWindow();
    Peer other(tables->cardsPath);
    ASSERT_EQ(other.updateCard(1, schema::cfSurname, "Smythe"), 0);
    ASSERT_EQ(other.insertCard(9, "Dag"), 0);
    EXPECT_TRUE(tickUntil([&] { return text(TCardsWindow::idTotalCards) == "4"; }));
    EXPECT_EQ(text(TCardsWindow::idSurname), "Smythe");
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_P(TwoUsers, AnotherProgramsDeleteGivesWayToThePreviousCard)
{
    openWindow();
    showNth(2);
    ASSERT_EQ(window->shownCardNo, 3);
    Peer other(tables->cardsPath);
    ASSERT_EQ(other.deleteCard(3), 0);
    ASSERT_EQ(other.deleteCard(2), 0);
    EXPECT_TRUE(tickUntil([&] { return text(TCardsWindow::idTotalCards) == "1"; }));
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_EQ(window->shownCardNo, 1);
    EXPECT_EQ(text(TCardsWindow::idFirstName), "Anna");
}

}  // namespace
