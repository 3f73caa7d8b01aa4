#include "store/cards/cardentries.h"
#include "store/cards/telno.h"
#include "tests/storesteps/session.h"
#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

namespace {

// Every case runs on a TEL.DB with its index by card and on one made without it: the
// answers, the statuses met and what is left in the table are the same.
class CardEntries : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (!GetParam())
            execSql(dir.telPath, "DROP INDEX TEL_ByCard");
    }

    // "entry:number" of each entry handed on, and the statuses checked.
    std::string read(std::int32_t cardNo, EmptyTable empty, bool deleteEach = false)
    {
        BCursor tels(&session.db, dir.telPath.c_str(), 0, 0);
        std::string out;
        const bool ok = readCardEntries(
            tels, cardNo,
            [&](const TTelNo& e) {
                out += std::to_string(e.entryNo) + ":" + e.number + " ";
                if (deleteEach) {
                    EXPECT_EQ(tels.deleteRec(), stOk);
                }
            },
            reports.check(), empty);
        for (int code : reports.codes)
            out += "[" + std::to_string(code) + "]";
        reports.codes.clear();
        return out + (ok ? "ok" : "refused");
    }

    TableDir dir;
    Session session;
    Reports reports;
};

TEST_P(CardEntries, ACardsEntriesAmongOthersComeInEntryOrder)
{
    // Entry 2 exists for two cards: an entry number alone names no row.
    dir.addTels({tel(7, 2, "c"), tel(1, 1, "x"), tel(2, 2, "a"), tel(2, 1, "z"), tel(5, 2, "b"), tel(6, 3, "y")});
    EXPECT_EQ(read(2, EmptyTable::isError), "2:a 5:b 7:c ok");
    EXPECT_EQ(read(1, EmptyTable::isError), "1:x 2:z ok");
    EXPECT_EQ(read(3, EmptyTable::isEnd), "6:y ok");
    EXPECT_EQ(read(4, EmptyTable::isError), "ok");   // no entries is no failure
    EXPECT_EQ(read(0, EmptyTable::isError), "ok");
}

TEST_P(CardEntries, AnEmptyTelTableCanBeReportedWhenReadingEntries)
{
    EXPECT_EQ(read(1, EmptyTable::isError), "[105]refused");
    EXPECT_EQ(read(1, EmptyTable::isEnd), "ok");
}

// The delete cascade: each entry deleted as it is handed on; the other cards keep theirs.
TEST_P(CardEntries, DeletingEachEntryAsItComesRemovesTheCardsRowsAlone)
{
    std::vector<TelRow> rows;
    for (std::int32_t card = 1; card <= 300; ++card)
        for (std::int16_t e = 1; e <= (card == 150 ? 20 : 2); ++e)
            rows.push_back(tel(e, card, std::to_string(card) + "-" + std::to_string(e)));
    dir.addTels(rows);
    std::string all;
    for (std::int16_t e = 1; e <= 20; ++e)
        all += std::to_string(e) + ":150-" + std::to_string(e) + " ";
    EXPECT_EQ(read(150, EmptyTable::isEnd, true), all + "ok");
    EXPECT_EQ(read(150, EmptyTable::isEnd), "ok");
    EXPECT_EQ(read(149, EmptyTable::isEnd), "1:149-1 2:149-2 ok");
    EXPECT_EQ(read(151, EmptyTable::isEnd), "1:151-1 2:151-2 ok");
    EXPECT_EQ(dir.tels().size(), rows.size() - 20);
}

// A status the check refuses ends the walk, with nothing handed on.
TEST_P(CardEntries, AStatusTheCheckRefusesEndsTheWalk)
{
    dir.addTels({tel(1, 5, "a"), tel(2, 5, "b"), tel(1, 6, "c")});
    BCursor tels(&session.db, dir.telPath.c_str(), 0, 0);
    int entries = 0;
    EXPECT_FALSE(readCardEntries(tels, 5, [&](const TTelNo&) { ++entries; }, [](int) { return false; },
                                 EmptyTable::isEnd));
    EXPECT_EQ(entries, 0);
}

// The cursor's page, read before another user deleted the card's row, carries the keys
// alone: the row's other fields are gone when the walk reads them, and the card dialog
// or the directory must not list the entry blank. Through the index the rows are read
// afresh, and the table is found empty.
TEST_P(CardEntries, AnEntryWhoseRowWentBeforeItsFieldsWereReadIsReported)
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
    EXPECT_EQ(reports.codes, std::vector<int>{GetParam() ? stTableEmpty : stRecordDeleted});
}

INSTANTIATE_TEST_SUITE_P(Tel, CardEntries, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithIndexByCard" : "WithoutIndex"; });

}  // namespace
