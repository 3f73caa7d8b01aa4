#include "store/cards/cardentries.h"
#include "store/cards/telno.h"
#include "tests/storesteps/session.h"
#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

namespace {

class CardEntries : public ::testing::Test {
protected:
    TableDir dir;
    Session session;
    Reports reports;
};

TEST_F(CardEntries, ACardsEntriesAmongOthersComeInEntryOrder)
{
    // Entry 2 exists for two cards: an entry number alone names no row.
    dir.addTels({tel(7, 2, "c"), tel(1, 1, "x"), tel(2, 2, "a"), tel(2, 1, "z"), tel(5, 2, "b"), tel(6, 3, "y")});
    BCursor tels(&session.db, dir.telPath.c_str(), 0, 0);
    std::vector<std::string> numbers;
    EXPECT_TRUE(readCardEntries(
        tels, 2, [&](const TTelNo& e) { numbers.push_back(std::to_string(e.entryNo) + e.number); },
        reports.check(), EmptyTable::isError));
    EXPECT_EQ(numbers, (std::vector<std::string>{"2a", "5b", "7c"}));
    EXPECT_TRUE(reports.codes.empty());
}

TEST_F(CardEntries, AnEmptyTelTableCanBeReportedWhenReadingEntries)
{
    BCursor tels(&session.db, dir.telPath.c_str(), 0, 0);
    int entries = 0;
    EXPECT_FALSE(readCardEntries(tels, 1, [&](const TTelNo&) { ++entries; }, reports.check(), EmptyTable::isError));
    EXPECT_EQ(entries, 0);
    EXPECT_EQ(reports.codes, std::vector<int>{stTableEmpty});
}

// The cursor's page, read before another user deleted the card's row, carries the keys
// alone: the row's other fields are gone when the walk reads them, and the card dialog
// or the directory must not list the entry blank.
TEST_F(CardEntries, AnEntryWhoseRowWentBeforeItsFieldsWereReadIsReported)
{
    dir.addTels({tel(1, 2, "555 1234", "v", "Home", "Y")});
    BCursor tels(&session.db, dir.telPath.c_str(), 0, 0);
    ASSERT_EQ(tels.gotoNext(), stOk);
    ASSERT_EQ(tels.gotoBegin(), stOk);
    execSql(dir.telPath, "DELETE FROM TEL");
    std::vector<std::string> listed;
    EXPECT_FALSE(readCardEntries(
        tels, 2, [&](const TTelNo& e) { listed.push_back(e.number); }, reports.check(), EmptyTable::isError));
    EXPECT_TRUE(listed.empty());
    EXPECT_EQ(reports.codes, std::vector<int>{stRecordDeleted});
}

}  // namespace
