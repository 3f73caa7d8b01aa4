// TEL's index by card number then entry number: a cursor opened with index 1 meets the
// rows in that order, searches on the card number, and writes through it as through
// the primary key.
#include "tests/store/storetest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace {

// "card/entry" of the cursor's current row.
std::string entryAt(BCursor& c)
{
    BRecord rec(&c);
    if (Retcode r = c.getRecord(&rec); r != stOk)
        return std::to_string(r);
    std::int32_t card = 0, entry = 0;
    int blank = 0;
    EXPECT_EQ(rec.getField(schema::tfCardNo, card, blank), stOk);
    EXPECT_EQ(rec.getField(schema::tfEntryNo, entry, blank), stOk);
    return std::to_string(card) + "/" + std::to_string(entry);
}

std::string walk(BCursor& c, bool forward)
{
    std::string out;
    forward ? c.gotoBegin() : c.gotoEnd();
    while ((forward ? c.gotoNext() : c.gotoPrev()) == stOk)
        out += (out.empty() ? "" : " ") + entryAt(c);
    return out;
}

// The entries of one card, as the telephone directory reads them through index 1.
std::string entriesOf(BCursor& c, std::int32_t card)
{
    BRecord key(&c);
    EXPECT_EQ(key.putField(schema::tfCardNo, card), stOk);
    if (Retcode r = c.searchIndex(&key, searchFirst, 1); r != stOk)
        return std::to_string(r);
    std::string out = entryAt(c);
    while (c.gotoNext() == stOk) {
        const std::string at = entryAt(c);
        if (at.substr(0, at.find('/')) != std::to_string(card))
            break;
        out += " " + at;
    }
    return out;
}

class CardIndex : public EngineTest {};
INSTANTIATE_ON_ENGINES(CardIndex);

// Cards 1..cards with entries 1..(card % 5) each, plus card 7 with many entries (more
// than a search reads ahead, and than a page).
std::vector<TelRow> sampleTels(int cards, int bigEntries)
{
    std::vector<TelRow> rows;
    for (int card = 1; card <= cards; ++card) {
        const int entries = card == 7 ? bigEntries : card % 5;
        for (int e = 1; e <= entries; ++e)
            rows.push_back(telRow(static_cast<std::int16_t>(e), card, std::to_string(card) + "-" + std::to_string(e)));
    }
    return rows;
}

TEST_P(CardIndex, OrderAndSearchByCardAgreeWithTheWholeTableWalk)
{
    const auto rows = sampleTels(400, 300);
    t.addTels(rows);
    StoreSession s;
    BCursor byKey(&s.db, t.telPath.c_str(), 0, 0);
    BCursor byCard(&s.db, t.telPath.c_str(), 1, 0);
    ASSERT_EQ(byCard.status, stOk);

    // The same rows both ways, index 1 in card-then-entry order.
    std::vector<std::pair<int, int>> expected;
    for (const auto& r : rows)
        expected.emplace_back(r.cardNo, r.entryNo);
    std::sort(expected.begin(), expected.end());
    std::string want;
    for (auto [card, entry] : expected)
        want += (want.empty() ? "" : " ") + std::to_string(card) + "/" + std::to_string(entry);
    EXPECT_EQ(walk(byCard, true), want);
    std::string back = walk(byCard, false), reversed;
    for (auto it = expected.rbegin(); it != expected.rend(); ++it)
        reversed += (reversed.empty() ? "" : " ") + std::to_string(it->first) + "/" + std::to_string(it->second);
    EXPECT_EQ(back, reversed);
    EXPECT_EQ(walk(byKey, true).size(), want.size());

    // A card's entries, by entry number; a card with none gives 89 and keeps the place.
    EXPECT_EQ(entriesOf(byCard, 3), "3/1 3/2 3/3");
    EXPECT_EQ(entriesOf(byCard, 4), "4/1 4/2 4/3 4/4");
    std::string big;
    for (int e = 1; e <= 300; ++e)
        big += (e > 1 ? " " : "") + std::string("7/") + std::to_string(e);
    EXPECT_EQ(entriesOf(byCard, 7), big);
    EXPECT_EQ(entriesOf(byCard, 400), "89");   // 400 % 5 == 0: no entries
    EXPECT_EQ(entriesOf(byCard, 401), "89");
    EXPECT_EQ(entriesOf(byCard, 399), "399/1 399/2 399/3 399/4");
    EXPECT_EQ(byCard.gotoNext(), stEndOfTable);

    // Both key fields: the exact entry; a walk back from a searched card.
    BRecord key(&byCard);
    EXPECT_EQ(key.putField(schema::tfCardNo, std::int32_t{9}), stOk);
    EXPECT_EQ(key.putField(schema::tfEntryNo, std::int16_t{2}), stOk);
    ASSERT_EQ(byCard.searchIndex(&key, searchFirst, 2), stOk);
    EXPECT_EQ(entryAt(byCard), "9/2");
    ASSERT_EQ(byCard.gotoPrev(), stOk);
    ASSERT_EQ(byCard.gotoPrev(), stOk);
    EXPECT_EQ(entryAt(byCard), "8/3");

    // setToCursor carries the row across orders.
    ASSERT_EQ(byKey.setToCursor(&byCard), stOk);
    EXPECT_EQ(entryAt(byKey), "8/3");
    ASSERT_EQ(byKey.gotoNext(), stOk);
    EXPECT_EQ(entryAt(byKey), "9/3");
    ASSERT_EQ(byCard.setToCursor(&byKey), stOk);
    ASSERT_EQ(byCard.gotoNext(), stOk);
    EXPECT_EQ(entryAt(byCard), "9/4");
}

// The delete cascade: search the card, delete and step on until its entries end.
TEST_P(CardIndex, DeletingACardsEntriesThroughTheIndexLeavesTheOthers)
{
    t.addTels(sampleTels(40, 12));
    StoreSession s;
    BCursor byCard(&s.db, t.telPath.c_str(), 1, 0);
    BCursor other(&s.db, t.telPath.c_str(), 1, 0);
    EXPECT_EQ(entriesOf(other, 8), "8/1 8/2 8/3");   // other holds a page over card 7
    for (std::int32_t card : {7, 4, 39}) {
        BRecord key(&byCard);
        EXPECT_EQ(key.putField(schema::tfCardNo, card), stOk);
        Retcode r = byCard.searchIndex(&key, searchFirst, 1);
        int deleted = 0;
        while (r == stOk && entryAt(byCard).rfind(std::to_string(card) + "/", 0) == 0) {
            ASSERT_EQ(byCard.deleteRec(), stOk);
            ++deleted;
            r = byCard.gotoNext();
        }
        EXPECT_EQ(deleted, card == 7 ? 12 : 4) << card;
        EXPECT_EQ(entriesOf(other, card), "89") << card;
    }
    EXPECT_EQ(entriesOf(other, 6), "6/1");
    EXPECT_EQ(entriesOf(other, 8), "8/1 8/2 8/3");
    EXPECT_EQ(t.tels().size(), sampleTels(40, 12).size() - 20);
    // Written through one order, seen through the other.
    BCursor byKey(&s.db, t.telPath.c_str(), 0, 0);
    BRecord rec(&byKey);
    EXPECT_EQ(rec.putField(schema::tfEntryNo, std::int16_t{1}), stOk);
    EXPECT_EQ(rec.putField(schema::tfCardNo, std::int32_t{7}), stOk);
    EXPECT_EQ(rec.putField(schema::tfNumber, "555"), stOk);
    ASSERT_EQ(byKey.insertRec(&rec), stOk);
    EXPECT_EQ(entriesOf(byCard, 7), "7/1");
    EXPECT_EQ(entriesOf(other, 7), "7/1");
}

// Tables made before the index: index 1 is refused with its own status, so callers fall
// back to the whole-table walk; adding the index makes it usable, and twice is harmless.
TEST(CardIndexOnFiles, MissingIndexHasItsOwnStatusUntilItIsAdded)
{
    TableDir t;
    t.addTels(sampleTels(10, 2));
    execSql(t.telPath, "DROP INDEX TEL_ByCard");
    StoreSession s;
    {
        BCursor c(&s.db, t.telPath.c_str(), 1, 0);
        EXPECT_EQ(c.status, stNoSuchIndex);
        EXPECT_FALSE(c.isOpen);
        BCursor cards(&s.db, t.cardsPath.c_str(), 1, 0);
        EXPECT_EQ(cards.status, stNoSuchIndex);
        BCursor two(&s.db, t.telPath.c_str(), 2, 0);
        EXPECT_EQ(two.status, stValueOutOfRange);
    }
    EXPECT_EQ(statusText(stNoSuchIndex), "The table file has no such index");

    // An index of that name on other fields, or one that runs the card numbers
    // downwards (its scan does not give the cursor's order), does not count, and is
    // made anew.
    bool added = false;
    for (const char* other : {"(Number)", "(CardNo DESC, EntryNo)"}) {
        SCOPED_TRACE(other);
        execSql(t.telPath, "DROP INDEX IF EXISTS TEL_ByCard");
        execSql(t.telPath, std::string("CREATE INDEX TEL_ByCard ON TEL ") + other);
        StoreSession look;
        EXPECT_EQ(BCursor(&look.db, t.telPath.c_str(), 1, 0).status, stNoSuchIndex);
        EXPECT_EQ(schema::addCardIndex(t.telPath, added), stOk);
        EXPECT_TRUE(added);
    }
    EXPECT_EQ(schema::addCardIndex(t.telPath, added), stOk);
    EXPECT_FALSE(added);
    StoreSession fresh;
    BCursor c(&fresh.db, t.telPath.c_str(), 1, 0);
    ASSERT_EQ(c.status, stOk);
    EXPECT_EQ(entriesOf(c, 4), "4/1 4/2 4/3 4/4");
    EXPECT_EQ(schema::addCardIndex(t.cardsPath, added), stWrongStructure);
}

// A page leaves out keys another program stored with the wrong type, in either order.
TEST(CardIndexOnFiles, WalksOverKeysOfTheWrongTypeInBothOrders)
{
    TableDir t;
    t.addTels(sampleTels(300, 3));
    ASSERT_EQ(sqlite3Tool(t.telPath, "PRAGMA ignore_check_constraints = 1;"
                                     "INSERT INTO TEL (EntryNo, CardNo, Number) VALUES (1, 'abc', 'x');"
                                     "INSERT INTO TEL (EntryNo, CardNo, Number) VALUES (2.5, 5, 'y');"),
              0);
    StoreSession s;
    const std::size_t rows = sampleTels(300, 3).size();
    for (int index : {0, 1}) {
        BCursor c(&s.db, t.telPath.c_str(), index, 0);
        for (bool forward : {true, false}) {
            const std::string w = walk(c, forward);
            EXPECT_EQ(static_cast<std::size_t>(std::count(w.begin(), w.end(), '/')), rows) << index << forward;
        }
    }
}

// An index whose entries are not in the order its definition names (a damaged file) is
// reported as damaged; the cursor does not walk it in the wrong order.
TEST(CardIndexOnFiles, AnIndexOutOfItsOwnOrderIsADamagedFile)
{
    TableDir t;
    t.addTels(sampleTels(60, 3));
    ASSERT_EQ(sqlite3Tool(t.telPath, "DROP INDEX TEL_ByCard;"
                                     "CREATE INDEX TEL_ByCard ON TEL (CardNo DESC, EntryNo);"
                                     "PRAGMA writable_schema = ON;"
                                     "UPDATE sqlite_schema SET sql = 'CREATE INDEX TEL_ByCard ON TEL (CardNo, EntryNo)'"
                                     " WHERE name = 'TEL_ByCard';"),
              0);
    StoreSession s;
    BCursor c(&s.db, t.telPath.c_str(), 1, 0);
    ASSERT_EQ(c.status, stOk);
    for (bool forward : {true, false}) {
        forward ? (void)c.gotoBegin() : (void)c.gotoEnd();
        EXPECT_EQ(forward ? c.gotoNext() : c.gotoPrev(), stCorruptFile) << forward;
    }
    BCursor byKey(&s.db, t.telPath.c_str(), 0, 0);
    EXPECT_EQ(walk(byKey, true).substr(0, 11), "1/1 2/1 3/1");
}

}  // namespace
