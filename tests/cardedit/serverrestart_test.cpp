// A server stopped and started again by its administrator while the window is open: the
// loss is told once, nothing is half written, typed data stays in the open dialog, and
// the window carries on.
#include "tests/cardedit/cardwindowfixture.h"
#include "tests/mainwin/windowfixture.h"
#include "tests/support/peer.h"
#include "tests/support/servertables.h"

namespace {

class ServerRestartTest : public CardWindowTest {
protected:
    void SetUp() override
    {
        tables->addCards({cardRow(1, "Bob", "Stone"), cardRow(2, "Cleo", "Park")});
        tables->addTels({telRow(1, 1, "555-0100", "v", "Home", true)});
        openWindow();
    }
    void TearDown() override
    {
        cardsteps::setWriteHook(nullptr);
        std::string ignored;
        (void)startTestServerAgain(ignored);   // the next test finds it up
        CardWindowTest::TearDown();
    }
    static void restart()
    {
        std::string error;
        ASSERT_TRUE(stopTestServer(error) && startTestServerAgain(error)) << error;
    }
    std::string text(int id) const { return window->controlText(id); }
    // The boxes shown, caption and message (without the path some name after it).
    std::vector<std::string> boxes() const
    {
        std::vector<std::string> out;
        for (const auto& b : platform.boxes)
            out.push_back(b.caption + b.text.substr(0, b.text.find("\n\n")));
        return out;
    }
};
INSTANTIATE_TEST_SUITE_P(Engines, ServerRestartTest, ::testing::Values(Engine::server),
                         [](const auto&) { return std::string("server"); });

TEST_P(ServerRestartTest, TheTickReconnectsQuietlyAndACommandTellsTheLossOnce)
{
    restart();
    tables->exec("INSERT INTO CARDS (CardNo, FirstName) VALUES (3, 'Dan')");
    EXPECT_TRUE(tickUntil(*window, [&] { return text(TCardsWindow::idTotalCards) == "3"; }))
        << "listening again after the restart";
    EXPECT_TRUE(platform.boxes.empty()) << "a tick puts up no box";

    restart();
    click(*window, TCardsWindow::idEdit);
    EXPECT_EQ(boxes(), std::vector<std::string>{"Engin Error [1026]" + statusText(stConnectionLost)});
    EXPECT_TRUE(platform.modalRuns.empty());
    platform.clearRecords();
    platform.scriptNextModal([](wk::Dialog& d) {
        typeInto(d, TCardDialog::idSurname, "Stonemason");
        click(d, wk::idOk);
    });
    click(*window, TCardsWindow::idEdit);
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_EQ(tables->cardsText(), "1 Bob Stonemason | 2 Cleo Park | 3 Dan ");
    EXPECT_TRUE(window->timerRunning(TCardsWindow::refreshTimerId));
}

// The restart comes between the card's row and its entries, inside the card's
// transaction: neither is kept, the dialog stays open with what was typed, and OK again
// writes the card whole, once.
TEST_P(ServerRestartTest, ARestartInsideTheCardsTransactionWritesNothingAndOkAgainWritesItWhole)
{
    bool restarted = false;
    cardsteps::setWriteHook([&](cardsteps::WritePoint point) {
        if (point == cardsteps::WritePoint::cardRow && !restarted) {
            restarted = true;
            restart();
        }
    });
    platform.scriptNextModal([&](wk::Dialog& dialog) {
        auto& d = static_cast<TCardDialog&>(dialog);
        typeInto(d, TCardDialog::idFirstName, "Anna");
        addEntry(d, "555-0101", "Home", 'v');
        d.directoryList->setCurrentRow(0);
        click(d, TCardDialog::idDefaultEntry);
        click(d, wk::idOk);
        ASSERT_TRUE(restarted);
        EXPECT_FALSE(d.hasEnded());
        EXPECT_EQ(boxes(), std::vector<std::string>{"Engine error: " + statusText(stConnectionLost)});
        EXPECT_EQ(tables->cardsText(), "1 Bob Stone | 2 Cleo Park");
        EXPECT_EQ(tables->telsText(), "1/1 555-0100 v Home Y");
        platform.clearRecords();
        click(d, wk::idOk);
        EXPECT_TRUE(platform.boxes.empty());
    });
    click(*window, TCardsWindow::idAdd);
    EXPECT_EQ(tables->cardsText(), "1 Bob Stone | 2 Cleo Park | 3 Anna ");
    EXPECT_EQ(tables->telsText(), "1/1 555-0100 v Home Y | 1/3 555-0101 v Home Y");
    EXPECT_EQ(text(TCardsWindow::idTotalCards), "3");
}

// The dialog's lock went with the lost session, so another user may take the card
// meanwhile; OK then refuses, as for any card another holds, and writes once it is free.
TEST_P(ServerRestartTest, AnEditWhoseLockWentWithTheSessionDoesNotWriteOverAnotherHolder)
{
    Peer other(tables->cardsPath);
    platform.scriptNextModal([&](wk::Dialog& d) {
        restart();
        EXPECT_EQ(other.lockCard(1), stConnectionLost);
        ASSERT_EQ(other.lockCard(1), stOk);
        typeInto(d, TCardDialog::idSurname, "Stonemason");
        click(d, wk::idOk);
        ASSERT_FALSE(d.hasEnded());
        click(d, wk::idOk);
        EXPECT_FALSE(d.hasEnded());
        EXPECT_EQ(boxes(), (std::vector<std::string>{"Engine error: " + statusText(stConnectionLost),
                                                     "Engine error: " + statusText(stRecordLocked)}));
        EXPECT_EQ(tables->cardsText(), "1 Bob Stone | 2 Cleo Park");
        ASSERT_EQ(other.unlockCard(1), stOk);
        platform.clearRecords();
        click(d, wk::idOk);
        EXPECT_TRUE(platform.boxes.empty());
    });
    click(*window, TCardsWindow::idEdit);
    EXPECT_EQ(tables->cardsText(), "1 Bob Stonemason | 2 Cleo Park");
}

}  // namespace
