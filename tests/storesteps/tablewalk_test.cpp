/*
 * Walks card tables with walkRows and walkRecords and checks how each walk ends, which rows it
 * visited and which statuses reached the check. The tests open their own cursor on the fixture's
 * session, and Reports collects the codes other than 0, so an empty list means that nothing was
 * reported.
 */
#include "store/engine/tablewalk.h"
#include "tests/storesteps/session.h"
#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

namespace {

class TableWalk : public ::testing::Test {
protected:
    TableDir dir;
    Session session;
    Reports reports;

    // getRecord comes first, since it loads the row the cursor stands on into ownRecord, whose
    // field 1 is the card number.
    std::int32_t cardNoOf(BCursor& cursor)
    {
        std::int32_t cardNo = 0;
        int blank = 0;
        EXPECT_EQ(cursor.getRecord(), stOk);
        EXPECT_EQ(cursor.ownRecord->getField(1, cardNo, blank), stOk);
        return cardNo;
    }
};

TEST_F(TableWalk, AnEmptyTableIsTheEndOrAStatusAsTheCallerSays)
{
    struct Case {
        EmptyTable empty;
        WalkEnd expected;
        std::vector<int> reported;
    } cases[] = {
        {EmptyTable::isEnd, WalkEnd::end, {}},
        {EmptyTable::isError, WalkEnd::refused, {stTableEmpty}},
    };
    for (const Case& c : cases) {
        reports.codes.clear();
        BCursor cards(&session.db, dir.cardsPath.c_str(), 0, 0);
        int visits = 0;
        const auto visit = [&] {
            ++visits;
            return true;
        };
        EXPECT_EQ(walkRows(cards, c.empty, reports.check(), visit), c.expected);
        EXPECT_EQ(reports.codes, c.reported);
        EXPECT_EQ(visits, 0);
    }
}

TEST_F(TableWalk, VisitsEveryRowEitherWayAndStopsWhenAsked)
{
    // Added as 3, 1, 2, so the expected 1, 2, 3 cannot be the order of insertion.
    dir.addCards({card(3, "C"), card(1, "A"), card(2, "B")});
    BCursor cards(&session.db, dir.cardsPath.c_str(), 0, 0);
    std::vector<std::int32_t> seen;
    const auto visit = [&] {
        seen.push_back(cardNoOf(cards));
        return true;
    };

    EXPECT_EQ(walkRows(cards, EmptyTable::isError, reports.check(), visit), WalkEnd::end);
    EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2, 3}));
    seen.clear();
    // Set at the end first, so that the first row met going backward is card 3.
    ASSERT_EQ(cards.gotoEnd(), stOk);
    EXPECT_EQ(walkRows(cards, EmptyTable::isError, reports.check(), visit, WalkDirection::backward), WalkEnd::end);
    EXPECT_EQ(seen, (std::vector<std::int32_t>{3, 2, 1}));
    EXPECT_TRUE(reports.codes.empty()) << "neither end is reported";

    ASSERT_EQ(cards.gotoBegin(), stOk);
    seen.clear();
    // True after card 1 (size 1), false after card 2 (size 2): the walk is stopped and card 3
    // stays unvisited.
    const auto untilTwo = [&](BRecord&) {
        seen.push_back(cardNoOf(cards));
        return seen.size() < 2;
    };
    EXPECT_EQ(walkRecords(cards, EmptyTable::isError, reports.check(), untilTwo), WalkEnd::stopped);
    EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2}));
}

TEST_F(TableWalk, AFailureInTheMiddleReachesTheCheckAndEndsTheWalk)
{
    dir.addCards({card(1, "A"), card(2, "B"), card(3, "C")});
    BCursor cards(&session.db, dir.cardsPath.c_str(), 0, 0);
    int visits = 0;
    // The cursor closed under the walk: the next step fails.
    const auto closeAtTwo = [&](BRecord&) {
        if (++visits == 2) {
            EXPECT_EQ(cards.close(), stOk);
        }
        // Still asks to go on, so the result is refused, from the failed step, and not stopped.
        return true;
    };
    EXPECT_EQ(walkRecords(cards, EmptyTable::isEnd, reports.check(), closeAtTwo), WalkEnd::refused);
    EXPECT_EQ(visits, 2);
    EXPECT_EQ(reports.codes, std::vector<int>{stCursorNotOpen});
}

}  // namespace
