// The main window while another program holds the cards table under an exclusive lock
// (the sqlite3 tool in a transaction): the user is told what is waited for, waits are
// bounded, and the once-a-second poll never waits.
#include "tests/mainwin/windowfixture.h"

#include "store/engine/bstatus.h"
#include "store/engine/sqlite/session.h"
#include "tests/support/filelocker.h"

#include <chrono>
#include <climits>
#include <cstdlib>

namespace {

constexpr int timeoutMs = 2000;

class BusyTest : public WindowTest {
protected:
    void SetUp() override { store_detail::setBusyTimeoutMs(timeoutMs); }
    void TearDown() override
    {
        WindowTest::TearDown();
        store_detail::setBusyTimeoutMs(5000);
    }
    static double secondsSince(std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::string realCardsPath() const
    {
        char buf[PATH_MAX];
        return realpath(tables.cardsPath.c_str(), buf) ? buf : tables.cardsPath;
    }
    std::string note() const { return "Waiting for " + realCardsPath() + ", which another program is using"; }
    static std::string notes(const wk::ScriptedPlatform& p)
    {
        std::string s;
        for (const auto& n : p.waitNotes)
            s += "[" + std::to_string(n.boxesBefore) + "] " + (n.text.empty() ? "(taken away)" : n.text) + "\n";
        return s;
    }
};

// Before, each of the window's four cursors waited out the busy time in silence (20 s
// with nothing on screen). Now a note says what is waited for, the file is waited for
// once, and then the one error box follows.
TEST_F(BusyTest, StartingOnALockedTableSaysWhatItWaitsForAndWaitsOnce)
{
    tables.addCards({card(1, "Anna", "Smith")});
    FileLocker other(tables.cardsPath);
    ASSERT_TRUE(other.start());
    const auto start = std::chrono::steady_clock::now();
    openWindow();
    const double took = secondsSince(start);
    EXPECT_EQ(notes(platform), "[0] " + note() + "\n[0] (taken away)\n");
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].caption, "Engin Error [" + std::to_string(stFileBusy) + "]");
    EXPECT_LT(took, 2.0 * timeoutMs / 1000) << "waited again for the other cursors";
    EXPECT_FALSE(timerRunning());
}

TEST_F(BusyTest, ThePollDoesNotWaitAndAWriteIsExplainedAndBounded)
{
    tables.addCards({card(1, "Anna", "Smith"), card(2, "Bob", "Stone")});
    tables.addTels({tel(1, 1, "555-0101")});
    openWindow();
    ASSERT_TRUE(platform.boxes.empty());
    FileLocker other(tables.cardsPath);
    ASSERT_TRUE(other.start());

    auto start = std::chrono::steady_clock::now();
    window->RefreshTick();
    EXPECT_LT(secondsSince(start), timeoutMs / 2000.0) << "the poll waited";
    EXPECT_TRUE(platform.waitNotes.empty());
    EXPECT_TRUE(platform.boxes.empty());

    // Delete: the confirmation, then the write waits (told), then its failure is told.
    platform.scriptNextModal([](wk::Dialog& d) { QTest::mouseClick(d.controlAs<QAbstractButton>(1), Qt::LeftButton); });
    start = std::chrono::steady_clock::now();
    click(TCardsWindow::idDelete);
    EXPECT_LT(secondsSince(start), 3.0 * timeoutMs / 1000);
    EXPECT_EQ(notes(platform), "[0] " + note() + "\n[0] (taken away)\n");
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].caption, "Engin Error [" + std::to_string(stFileBusy) + "]");

    other.release();
    EXPECT_EQ(tables.cardsText(), "1 Anna Smith | 2 Bob Stone");
    EXPECT_EQ(tables.tels().size(), 1u);
}

}  // namespace
