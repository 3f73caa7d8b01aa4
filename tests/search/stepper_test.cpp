// The scans on a real cards table: linear walks in card-number order, a beep at either
// end with the target left where it was, and every other status through the check.
#include "search/findcount.h"
#include "search/matching.h"
#include "search/searchstepper.h"
#include "store/engine/asciicase.h"
#include "store/engine/bcursor.h"
#include "store/engine/bdatabase.h"
#include "store/engine/bengine.h"
#include "store/engine/brecord.h"
#include "tests/search/searchfixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs the stepper and the card count against a real cards table through two cursors on one
// database. The stepper walks scan and leaves its result in target, whose record tells a test
// where a search ended. A test that needs rows adds them and then calls open(), which builds the
// engine, the database, the cursors and the stepper in that order. Statuses refused by the check
// collect in reported and beeps are counted by platform, so running out of cards can be told from
// a failure.
class StepperTest : public ::testing::Test {
protected:
    void open()
    {
        engine = std::make_unique<BEngine>(bEngineShared);
        database = std::make_unique<BDatabase>(engine.get());
        scan = std::make_unique<BCursor>(database.get(), tables.cardsPath.c_str(), 0, 0);
        target = std::make_unique<BCursor>(database.get(), tables.cardsPath.c_str(), 0, 0);
        // An ASSERT returns from the function it stands in, so open() must return void, and the
        // stepper is built only when both cursors have opened.
        ASSERT_EQ(scan->status, stOk);
        ASSERT_EQ(target->status, stOk);
        // True lets a search carry on, so a card deleted meanwhile is passed over quietly. False
        // stops it, and the code is kept for the test to look at.
        stepper = std::make_unique<TSearchStepper>(*scan, [this](int code) {
            if (code == stOk || code == stRecordDeleted)
                return true;
            reported.push_back(code);
            return false;
        });
    }
    void TearDown() override
    {
        // Users go before what they were built on. The reset is also needed because reported is
        // declared after stepper and would otherwise be destroyed first, while the check still
        // refers to it.
        stepper.reset();
        target.reset();
        scan.reset();
        database.reset();
        engine.reset();
    }

    static TSearchSpec surnameInitial(char letter, bool forward = true)
    {
        TSearchSpec s;
        s.fieldNo = 3;
        s.matchKind = FirstLetter;
        s.example = std::string(1, letter);
        s.browseAll = 0;
        s.forward = forward ? 1 : 0;
        return s;
    }
    // Reads the row target stands on afresh and returns its card number. The checks are EXPECT
    // because ASSERT cannot be used in a function that returns a value; a failed read leaves 0,
    // which no card here has.
    std::int32_t targetCard()
    {
        EXPECT_EQ(target->getRecord(), stOk);
        std::int32_t no = 0;
        int blank = 0;
        EXPECT_EQ(target->ownRecord->getField(1, no, blank), stOk);
        return no;
    }

    wk::ScriptedPlatform platform;
    TableDir tables;
    std::unique_ptr<BEngine> engine;
    std::unique_ptr<BDatabase> database;
    std::unique_ptr<BCursor> scan, target;
    std::unique_ptr<TSearchStepper> stepper;
    std::vector<int> reported;
};

TEST_F(StepperTest, WalksMatchesInCardNumberOrderAndBeepsAtTheEnds)
{
    // Surnames in m are on cards 3, 8 and 12, with 5 and 9 between them to be skipped. The small
    // letter in "moore" shows that case does not count.
    tables.addCards({cardRow(3, "Ann", "Miller"), cardRow(5, "Bob", "Adams"), cardRow(8, "Cy", "moore"),
                     cardRow(9, "Di", "Stone"), cardRow(12, "Ed", "Mills")});
    open();
    TSearchSpec m = surnameInitial('m');
    ASSERT_TRUE(stepper->SearchFromStart(*target, m));
    EXPECT_EQ(targetCard(), 3);
    ASSERT_TRUE(stepper->SearchStep(*target, m));
    EXPECT_EQ(targetCard(), 8);
    ASSERT_TRUE(stepper->SearchStep(*target, m));
    EXPECT_EQ(targetCard(), 12);
    EXPECT_EQ(platform.beeps, 0);
    EXPECT_FALSE(stepper->SearchStep(*target, m));
    EXPECT_EQ(platform.beeps, 1);
    EXPECT_EQ(targetCard(), 12);

    TSearchSpec back = surnameInitial('m', false);
    // The failed step left target on 12, and a step starts beyond the current card, so going back
    // finds 8 and not 12 again.
    ASSERT_TRUE(stepper->SearchStep(*target, back));
    EXPECT_EQ(targetCard(), 8);
    ASSERT_TRUE(stepper->SearchStep(*target, back));
    EXPECT_EQ(targetCard(), 3);
    EXPECT_FALSE(stepper->SearchStep(*target, back));
    EXPECT_EQ(platform.beeps, 2);
    EXPECT_EQ(targetCard(), 3);

    TSearchSpec all;
    all.browseAll = 1;
    all.forward = 1;
    // From card 3 the next card is 5, Adams, which the search for m passed over.
    ASSERT_TRUE(stepper->SearchStep(*target, all));
    EXPECT_EQ(targetCard(), 5);
    EXPECT_TRUE(reported.empty());
}

// Browse All counts every card from the table's kept count, wherever the cursor stands;
// another user's new card counts once the cursor has refreshed.
TEST_F(StepperTest, BrowseAllCountsEveryCardOfTheTable)
{
    tables.addCards({cardRow(3, "Ann"), cardRow(5, "Bob"), cardRow(8, "Cy")});
    open();
    TSearchSpec all;
    all.browseAll = 1;
    auto count = [&] {
        std::int32_t n = 0;
        // Stricter than the check in open(): a deleted card would be reported here too.
        EXPECT_TRUE(countMatchingCards(*scan, all, [this](int code) {
            if (code != stOk)
                reported.push_back(code);
            return code == stOk;
        }, n));
        return n;
    };
    EXPECT_EQ(count(), 3);
    ASSERT_EQ(scan->gotoNext(), stOk);
    EXPECT_EQ(count(), 3);
    tables.addCards({cardRow(9, "Di")});
    ASSERT_EQ(scan->refresh(), stOk);
    EXPECT_EQ(count(), 4);
    EXPECT_TRUE(reported.empty());
}

TEST_F(StepperTest, NoMatchBeepsOnceAndLeavesTheTarget)
{
    tables.addCards({cardRow(1, "Ann", "Miller"), cardRow(2, "Bob", "Adams")});
    open();
    // Puts target on card 2 first, so that the failed search has a place to keep that differs from
    // the start of the table.
    ASSERT_TRUE(stepper->SearchFromStart(*target, surnameInitial('a')));
    EXPECT_FALSE(stepper->SearchFromStart(*target, surnameInitial('q')));
    EXPECT_EQ(platform.beeps, 1);
    EXPECT_EQ(targetCard(), 2);
    EXPECT_TRUE(reported.empty());
}

TEST_F(StepperTest, EmptyTableIsReportedOnceWithoutABeep)
{
    open();
    EXPECT_FALSE(stepper->SearchFromStart(*target, surnameInitial('a')));
    EXPECT_EQ(reported, std::vector<int>{stTableEmpty});
    EXPECT_EQ(platform.beeps, 0);
}

TEST_F(StepperTest, ACardDeletedUnderTheCursorMatchesNothing)
{
    tables.addCards({cardRow(1, "Ann", "Smith"), cardRow(2, "Bob", "Adams")});
    open();
    // The buffer holds Smith; card 2 then vanishes under the cursor.
    ASSERT_EQ(scan->gotoNext(), stOk);
    ASSERT_EQ(scan->getRecord(), stOk);
    // Moves to card 2 without reading it, so the cursor's own record still holds Smith.
    ASSERT_EQ(scan->gotoNext(), stOk);
    execSql(tables.cardsPath, "DELETE FROM CARDS WHERE CardNo = 2");
    ASSERT_EQ(scan->refresh(), stOk);
    // The search is for s, which the stale Smith would satisfy; false shows that the old buffer is
    // not taken for the missing card.
    EXPECT_FALSE(stepper->CardMatches(*scan, surnameInitial('s')));
    EXPECT_TRUE(reported.empty());
}

TEST_F(StepperTest, ComparesTheWholeStoredValue)
{
    // A Notes value of the field's full width, in two-byte characters.
    std::string notes;
    // 224 characters of two bytes and the final Z make 225 characters but 449 bytes, so a buffer
    // sized by characters would cut the value.
    for (int i = 0; i < 224; ++i)
        notes += "\xc3\xa9";
    notes += "Z";
    CardRow r = cardRow(1, "Ann", "Smith");
    r.notes = notes;
    tables.addCards({r});
    open();
    TSearchSpec s;
    s.fieldNo = 11;
    s.matchKind = ExactMatch;
    // Only the last letter differs in case from the stored text, so a match needs the value
    // compared to its very end.
    s.example = store_text::lowerAscii(notes);
    s.browseAll = 0;
    EXPECT_TRUE(stepper->SearchFromStart(*target, s));
    EXPECT_TRUE(reported.empty());
}

}  // namespace
