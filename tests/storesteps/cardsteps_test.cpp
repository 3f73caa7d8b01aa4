/*
 * Runs the steps behind adding, editing and reading a card against real table files, and judges
 * them by the rows left there as well as by the result returned. Input is built with newEntry and
 * texts, or read back through loaded, then handed to writeCard or writeEntries, and the outcome is
 * compared as text from the table directory. Statuses met on the way collect in Reports, so an
 * empty list of codes means nothing was reported. An edit needs the cursor on its card first,
 * either from locateCard or from an add just done with the same cursor.
 */
#include "store/engine/brecord.h"
#include "store/cards/cardsteps.h"
#include "tests/storesteps/session.h"
#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

namespace {

using cardsteps::CardTexts;
using cardsteps::WriteMode;
using cardsteps::WriteResult;

// Leaves isNew and entryNo as TTelNo sets them, which the tests rely on: a fresh entry counts as
// new with entry number 0 until writeEntries gives it a number.
std::unique_ptr<TTelNo> newEntry(const std::string& number, char kind, bool isDefault = false)
{
    auto e = std::make_unique<TTelNo>();
    e->number = number;
    e->kind = kind;
    e->isDefault = isDefault ? 1 : 0;
    e->isChanged = 1;   // accepted in the telephone number dialog
    return e;
}

// Fills positions 0, 1 and 3 and leaves the others empty. Position 3 is the telephone text kept on
// the card's own row, separate from the rows in the TEL table, so a test has to pass the default
// number here as well as in its entries.
CardTexts texts(const std::string& firstName, const std::string& tel, const std::string& surname = {})
{
    CardTexts t;
    t[0] = firstName;
    t[1] = surname;
    t[3] = tel;
    return t;
}

// Members are destroyed in reverse order, so the session goes before the directory holding its
// tables. Codes add up over a whole test and are not cleared between calls: a check for an empty
// list covers each step before it.
class CardSteps : public ::testing::Test {
protected:
    TableDir dir;
    Session session;
    Reports reports;

    // The card dialog's view of a card's entries: read, then no longer new.
    TelEntries loaded(std::int32_t cardNo)
    {
        TelEntries entries;
        EXPECT_TRUE(cardsteps::readEntries(session.db, dir.telPath, cardNo, entries, reports.check()));
        for (auto& e : entries)
            e->isNew = 0;
        return entries;
    }
};

// The number follows the highest card in the table at the time of the call, with no memory of
// numbers used before. With 1, 2, 3 and card 3 deleted the highest is 2, so 3 is given again; with
// 1 and 5 the gap stays and 6 is given.
TEST_F(CardSteps, NumberIsOneMoreThanTheHighestCardNow)
{
    struct Case {
        const char* what;
        std::vector<std::int32_t> cards;
        int deletedByOther;   // 0: none
        std::int32_t expected;
    } cases[] = {
        {"empty table", {}, 0, 1},
        {"highest card deleted: its number again", {1, 2, 3}, 3, 3},
        {"middle card deleted", {1, 2, 3}, 2, 4},
        {"a gap below the highest", {1, 5}, 0, 6},
    };
    for (const auto& c : cases) {
        // Each case has its own directory and session, so cards from one case cannot raise the
        // number expected in the next.
        TableDir d;
        std::vector<CardRow> rows;
        for (auto n : c.cards)
            rows.push_back(card(n, "Card" + std::to_string(n)));
        d.addCards(rows);
        Session s;
        Reports r;
        BCursor cursor(&s.db, d.cardsPath.c_str(), 0, 0);
        ASSERT_EQ(cursor.status, stOk) << c.what;
        // Another user deletes after this cursor was opened: allocation must see it.
        if (c.deletedByOther)
            execSql(d.cardsPath, "DELETE FROM CARDS WHERE CardNo = " + std::to_string(c.deletedByOther));
        // Starts at a value no case expects, so a call that returned true without setting the
        // number would still fail the comparison.
        std::int32_t cardNo = -1;
        EXPECT_TRUE(cardsteps::allocateCardNo(cursor, r.check(), cardNo)) << c.what;
        EXPECT_EQ(cardNo, c.expected) << c.what;
        EXPECT_TRUE(r.codes.empty()) << c.what;
    }
}

TEST_F(CardSteps, AllocationSeesACardAnotherUserAdded)
{
    dir.addCards({card(1, "Anna")});
    BCursor cursor(&session.db, dir.cardsPath.c_str(), 0, 0);
    // Moving to the first row makes the cursor read while card 1 is alone in the table. An
    // allocation trusting that earlier view would answer 2 and collide with the card added next;
    // the right answer is 3.
    ASSERT_EQ(cursor.gotoNext(), stOk);
    dir.addCards({card(2, "Bob")});
    std::int32_t cardNo = 0;
    EXPECT_TRUE(cardsteps::allocateCardNo(cursor, reports.check(), cardNo));
    EXPECT_EQ(cardNo, 3);
}

TEST(RaiseFirstLetter, OnlyAToZ)
{
    // The brace and the backtick are the neighbours of z and a in ASCII, so they catch a range
    // that is one too wide at either end. Accented first letters take more than one byte in UTF-8
    // and stay as they are, while "müller" is raised because its first letter is a plain m.
    const std::pair<const char*, const char*> cases[] = {
        {"anna", "Anna"}, {"zorro", "Zorro"}, {"Anna", "Anna"}, {"müller", "Müller"}, {"élan", "élan"},
        {"über", "über"}, {"ñandú", "ñandú"},
        {"", ""},         {" anna", " anna"}, {"1a", "1a"},     {"{x", "{x"},         {"`x", "`x"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(cardsteps::raiseFirstLetter(in), out) << in;
}

TEST_F(CardSteps, AddStoresTheCardWithRaisedFirstLettersAndItsEntries)
{
    BCursor cursor(&session.db, dir.cardsPath.c_str(), 0, 0);
    TelEntries entries;
    entries.push_back(newEntry("anna@example.com", 'e', true));
    entries.push_back(newEntry("555-0101", 'v'));
    entries.push_back(newEntry("555-0199", 'f'));
    entries.back()->isDeleted = 1;   // added and deleted again: never written
    CardTexts t = texts("anna", "anna@example.com", "müller");
    t[2] = "élan vital";
    t[9] = "notes\nsecond line";
    std::int32_t cardNo = 0;

    EXPECT_EQ(cardsteps::writeCard(cursor, WriteMode::add, t, entries, session.db, dir.telPath, reports.check(), cardNo),
              WriteResult::done);
    EXPECT_TRUE(reports.codes.empty());
    EXPECT_EQ(cardNo, 1);
    const auto cards = dir.cards();
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].firstName, "Anna");
    EXPECT_EQ(cards[0].surname, "Müller");   // its first character is m
    EXPECT_EQ(cards[0].company, "élan vital");
    // Raising applies to the card's copy of the number too, while the TEL row checked below keeps
    // the small a.
    EXPECT_EQ(cards[0].tel, "Anna@example.com");
    EXPECT_EQ(cards[0].notes, "Notes\nsecond line");
    std::string out;
    EXPECT_EQ(sqlite3Tool(dir.cardsPath, "SELECT count(*) FROM CARDS WHERE Title IS NULL AND City IS NULL;", &out), 0);
    EXPECT_EQ(out, "1\n");   // blank stays blank
    EXPECT_EQ(dir.telsText(), "1/1 anna@example.com e  Y | 2/1 555-0101 v  N");

    // The cursor stands on the card just written.
    ASSERT_EQ(cursor.getRecord(), stOk);
    std::int32_t onCard = 0;
    int blank = 0;
    EXPECT_EQ(cursor.ownRecord->getField(1, onCard, blank), stOk);
    EXPECT_EQ(onCard, 1);
}

// New numbers go on from the card's highest entry, even when that entry is being deleted in the
// same write: card 7 has 1, 2 and 4, so the new ones become 5 and 6 and 4 is not used again. Card
// 8 already having an entry 5 does not matter, since a row is named by entry and card together.
// 555-B comes before 555-A to show that list order decides, not the text.
TEST_F(CardSteps, EditNumbersNewEntriesOnAndDeletesInListOrder)
{
    dir.addCards({card(7, "Anna", "Smith", "555-1"), card(8, "Bob")});
    dir.addTels({tel(1, 7, "555-1", "v", "Home", "Y"),
                 tel(1, 8, "777", "v", "", "Y"),
                 tel(2, 7, "555-2", "f", "", "N"),
                 tel(4, 7, "555-4", "v", "", "N"),
                 tel(5, 8, "778", "v", "", "N")});
    TelEntries entries = loaded(7);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2]->entryNo, 4);
    entries[2]->isDeleted = 1;
    entries.push_back(newEntry("555-B", 'v'));
    entries.push_back(newEntry("555-A", 'v'));

    cardsteps::writeEntries(session.db, dir.telPath, 7, entries, reports.check());
    EXPECT_TRUE(reports.codes.empty());
    EXPECT_EQ(dir.telsText(), "1/7 555-1 v Home Y | 1/8 777 v  Y | 2/7 555-2 f  N | 5/7 555-B v  N | "
                              "5/8 778 v  N | 6/7 555-A v  N");
}

TEST_F(CardSteps, EditWithAMovedDefaultRewritesBothRowsAndField5)
{
    dir.addCards({card(3, "Anna", "Smith", "555-1")});
    dir.addTels({tel(1, 3, "555-1", "v", "", "Y"), tel(2, 3, "ab-2", "o", "", "N")});
    TelEntries entries = loaded(3);
    // Made the default in the card dialog: both marks change, both entries count as changed.
    entries[0]->isDefault = 0;
    entries[0]->isChanged = 1;
    entries[1]->isDefault = 1;
    entries[1]->isChanged = 1;

    BCursor cursor(&session.db, dir.cardsPath.c_str(), 0, 0);
    // The edit changes the row the cursor stands on. cardNo goes in as 0 and comes back as 3, so
    // the caller learns the number from the call.
    ASSERT_TRUE(cardsteps::locateCard(cursor, 3, reports.check()));
    std::int32_t cardNo = 0;
    EXPECT_EQ(cardsteps::writeCard(cursor, WriteMode::edit, texts("anna", "ab-2", "Smith"), entries, session.db,
                                   dir.telPath, reports.check(), cardNo),
              WriteResult::done);
    EXPECT_TRUE(reports.codes.empty());
    EXPECT_EQ(cardNo, 3);
    EXPECT_EQ(dir.cardsText(), "3 Anna Smith");
    EXPECT_EQ(dir.cards()[0].tel, "Ab-2");
    EXPECT_EQ(dir.telsText(), "1/3 555-1 v  N | 2/3 ab-2 o  Y");
}

TEST_F(CardSteps, ReadingGivesOnlyTheCardsRowsInEntryOrder)
{
    dir.addTels({tel(1, 2, "a", "v", "", "Y"), tel(2, 1, "b", "v", "", "Y"), tel(3, 2, "c", "v", "", "N")});
    TelEntries none;
    EXPECT_TRUE(cardsteps::readEntries(session.db, dir.telPath, 5, none, reports.check()));
    EXPECT_TRUE(none.empty());
    TelEntries two;
    EXPECT_TRUE(cardsteps::readEntries(session.db, dir.telPath, 2, two, reports.check()));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0]->number, "a");
    EXPECT_EQ(two[1]->number, "c");
    EXPECT_TRUE(reports.codes.empty());
}

// An empty table is a status of its own when walking entries; here it has to count as a card
// without entries, with nothing reported.
TEST_F(CardSteps, AnEmptyTelTableReadsAsNoEntries)
{
    TelEntries entries;
    EXPECT_TRUE(cardsteps::readEntries(session.db, dir.telPath, 1, entries, reports.check()));
    EXPECT_TRUE(entries.empty());
    EXPECT_TRUE(reports.codes.empty());
}

TEST_F(CardSteps, AMissingTelTableIsReported)
{
    TelEntries entries;
    EXPECT_FALSE(cardsteps::readEntries(session.db, dir.dir + "/NONE.DB", 1, entries, reports.check()));
    EXPECT_EQ(reports.codes, std::vector<int>{stFileNotFound});
}

// A write updates the marks in the list, which is what makes repeating it harmless. The new entry
// gets number 4 and loses isNew, so the second call does not insert it again. The deleted entry 3
// stays in the list, and finding its row already gone is no failure.
TEST_F(CardSteps, WritingTheEntriesAgainChangesNothing)
{
    dir.addTels({tel(1, 4, "555-1", "v", "", "Y"), tel(2, 4, "555-2", "v", "", "N"), tel(3, 4, "555-3", "v", "", "N")});
    TelEntries entries = loaded(4);
    entries[1]->description = "Changed";
    entries[1]->isChanged = 1;
    entries[2]->isDeleted = 1;
    entries.push_back(newEntry("555-9", 'v'));
    entries.push_back(newEntry("555-8", 'v'));
    entries.back()->isDeleted = 1;

    cardsteps::writeEntries(session.db, dir.telPath, 4, entries, reports.check());
    const std::string once = "1/4 555-1 v  Y | 2/4 555-2 v Changed N | 4/4 555-9 v  N";
    EXPECT_EQ(dir.telsText(), once);
    EXPECT_EQ(entries[3]->isNew, 0);
    EXPECT_EQ(entries[3]->entryNo, 4);

    cardsteps::writeEntries(session.db, dir.telPath, 4, entries, reports.check());
    EXPECT_EQ(dir.telsText(), once);
    EXPECT_TRUE(reports.codes.empty());
}

// The add leaves the cursor on the new card and its number in cardNo, so the edit follows without
// locateCard. The entry is no longer new by then, hence a single TEL row at the end.
TEST_F(CardSteps, ASecondWriteAfterAnAddUpdatesTheSameCard)
{
    BCursor cursor(&session.db, dir.cardsPath.c_str(), 0, 0);
    TelEntries entries;
    entries.push_back(newEntry("555-1", 'v', true));
    std::int32_t cardNo = 0;
    ASSERT_EQ(cardsteps::writeCard(cursor, WriteMode::add, texts("Anna", "555-1"), entries, session.db, dir.telPath,
                                   reports.check(), cardNo),
              WriteResult::done);
    // What the card dialog does when OK comes again after a late failure: the card is
    // written, so it is edited from now on.
    ASSERT_EQ(cardsteps::writeCard(cursor, WriteMode::edit, texts("Anna", "555-1", "Smith"), entries, session.db,
                                   dir.telPath, reports.check(), cardNo),
              WriteResult::done);
    EXPECT_TRUE(reports.codes.empty());
    EXPECT_EQ(dir.cardsText(), "1 Anna Smith");
    EXPECT_EQ(dir.telsText(), "1/1 555-1 v  Y");
}

// The third entry fails after the first two were accepted: its 26 characters are one over the
// limit of 25. Both the table and the marks in the list must return to their earlier state; a mark
// left cleared would make the next try skip an entry whose row was taken back.
TEST_F(CardSteps, AnEntryThatCannotBeStoredTakesTheOthersBackWithIt)
{
    dir.addTels({tel(1, 1, "555-1", "v", "", "Y")});
    TelEntries entries = loaded(1);
    entries[0]->description = "Changed";
    entries[0]->isChanged = 1;
    entries.push_back(newEntry("555-2", 'v'));
    entries.push_back(newEntry(std::string(26, '5'), 'v'));   // one character too many
    EXPECT_FALSE(cardsteps::writeEntries(session.db, dir.telPath, 1, entries, reports.check()));
    EXPECT_EQ(reports.codes, std::vector<int>{stTextTooLong});
    EXPECT_EQ(dir.telsText(), "1/1 555-1 v  Y");
    // Still to be written, as before the try.
    EXPECT_EQ(entries[0]->isChanged, 1);
    EXPECT_EQ(entries[1]->isNew, 1);
    // The number drawn during the failed try is given up too, so the next try draws it afresh.
    EXPECT_EQ(entries[1]->entryNo, 0);
    EXPECT_EQ(entries[2]->isNew, 1);
}

// The successful search for card 2 comes first to show that it adds no code, leaving the one
// status from the search for card 3.
TEST_F(CardSteps, LocatingAMissingCardIsReportedAs89)
{
    dir.addCards({card(1, "Anna"), card(2, "Bob")});
    BCursor cursor(&session.db, dir.cardsPath.c_str(), 0, 0);
    EXPECT_TRUE(cardsteps::locateCard(cursor, 2, reports.check()));
    EXPECT_FALSE(cardsteps::locateCard(cursor, 3, reports.check()));
    EXPECT_EQ(reports.codes, std::vector<int>{stRecordNotFound});
}

}  // namespace
