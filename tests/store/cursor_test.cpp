// The positioning rules of a cursor, as a table of operation scripts.
#include "tests/store/storetest.h"

#include <gtest/gtest.h>

#include <sstream>
#include <tuple>

namespace {

// Runs a script of operations and returns one token per operation:
// N gotoNext, P gotoPrev, B gotoBegin, E gotoEnd, R getRecord, D deleteRec, Sk searchIndex
// on card k. Moves and R give the current card number on success, else the status;
// B, E and D give "ok" or the status.
std::string run(BCursor& c, const std::string& script)
{
    // Tokens are split at white space, and only the first letter picks the operation, so the rest
    // is free to carry an argument: "S20" is the operation S with the number 20.
    std::istringstream in(script);
    std::string op, out;
    while (in >> op) {
        std::string token;
        Retcode r = stOk;
        // Set to false by the operations that leave no row to name: both ends stand outside the
        // rows, and a delete leaves a gap. For these, success prints "ok" instead of a key.
        bool showsKey = true;
        switch (op[0]) {
        case 'N': r = c.gotoNext(); break;
        case 'P': r = c.gotoPrev(); break;
        case 'B': r = c.gotoBegin(); showsKey = false; break;
        case 'E': r = c.gotoEnd(); showsKey = false; break;
        case 'D': r = c.deleteRec(); showsKey = false; break;
        // R makes no call of its own. r stays stOk, so the token is whatever currentKey gives: the
        // card number, or a status such as 410 when no record is current.
        case 'R': break;
        // The search key is a fresh record with field 1 alone filled, matching the 1 key field
        // passed to searchIndex. A failed search leaves the cursor where it was: "S20 R S25 R N"
        // gives 89 for S25, then 20 again for R and 30 for N.
        case 'S': {
            BRecord rec(&c);
            EXPECT_EQ(rec.putField(1, static_cast<std::int32_t>(std::stoi(op.substr(1)))), stOk);
            r = c.searchIndex(&rec, searchFirst, 1);
            break;
        }
        // The failure is recorded but the script runs on, so the output still has one token per
        // operation.
        default: ADD_FAILURE() << "bad op " << op;
        }
        if (r != stOk)
            token = std::to_string(r);
        else
            token = showsKey ? currentKey(c) : "ok";
        out += (out.empty() ? "" : " ") + token;
    }
    return out;
}

// One script with the table it starts from. expected must hold one token for each operation in
// script, separated by single spaces, because the whole strings are compared.
struct Case {
    const char* name;
    std::vector<std::int32_t> rows;
    const char* script;
    const char* expected;
};

// A failed move off a row leaves the cursor on it: in "N N N N R" the fourth N gives 101 and R
// still gives 30. gotoEnd differs by standing behind the last row, so "E N P" gives 101 and then
// 30. After D the cursor stands in the gap without a current record (410), and N or P goes to the
// neighbour: with 20 deleted, to 30 or 10. Once no rows are left, both moves give 105 in place of
// 101 and 102.
const Case cases[] = {
    {"forward walk ends with 101 and stays", {10, 20, 30}, "N N N N R", "10 20 30 101 30"},
    {"backward walk ends with 102 and stays", {10, 20, 30}, "E P P P P R", "ok 30 20 10 102 10"},
    {"prev on the first row stays", {10, 20, 30}, "N P N", "10 102 20"},
    {"prev before the first row", {10, 20, 30}, "P N", "102 10"},
    {"next after the last row", {10, 20, 30}, "E N P", "ok 101 30"},
    {"no current record at the ends", {10, 20, 30}, "R E R B R", "410 ok 410 ok 410"},
    {"empty table", {}, "N P E P N R", "105 105 ok 105 105 410"},
    {"delete first, next", {10, 20, 30}, "N D N", "10 ok 20"},
    {"delete first, failed prev, next", {10, 20, 30}, "N D P N", "10 ok 102 20"},
    {"delete middle, prev", {10, 20, 30}, "N N D P", "10 20 ok 10"},
    {"delete middle, next", {10, 20, 30}, "N N D N", "10 20 ok 30"},
    {"delete middle, no current record", {10, 20, 30}, "N N D R", "10 20 ok 410"},
    {"delete last leaves after-last", {10, 20, 30}, "E P D N P", "ok 30 ok 101 20"},
    {"delete only row", {10}, "N D N P R", "10 ok 105 105 410"},
    {"delete off a row", {10, 20}, "D E D", "410 ok 410"},
    {"delete every row walking", {10, 20, 30}, "N D N D N D N", "10 ok 20 ok 30 ok 105"},
    {"search found and not found", {10, 20, 30}, "S20 R S25 R N", "20 20 89 20 30"},
    {"search then walk back", {10, 20, 30}, "S30 P P P", "30 20 10 102"},
};

// GoogleTest finds this by the argument's namespace and uses it to print the parameter. Without it
// a failing case would be shown as the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.script; }

class CursorRules : public ::testing::TestWithParam<std::tuple<Engine, Case>> {};

TEST_P(CursorRules, Script)
{
    // These are references into the parameter, which GoogleTest keeps for as long as the test
    // runs, so nothing is copied.
    const auto& [engine, c] = GetParam();
    // Declared before the session and the cursor, so the tables are destroyed after both of them.
    const auto t = makeTables(engine);
    std::vector<CardRow> rows;
    for (auto n : c.rows)
        rows.push_back(cardsNumbered({n})[0]);
    t->addCards(rows);
    StoreSession s;
    BCursor cur(&s.db, t->cardsPath.c_str(), 0, 0);
    // A cursor that did not open ends the test here, before its script can produce a string of
    // misleading statuses.
    ASSERT_EQ(cur.status, stOk);
    EXPECT_EQ(run(cur, c.script), c.expected) << c.script;
}

// Combine pairs each tested engine with each of the 18 cases, so a new line in the table is run on
// all of those engines without further code.
INSTANTIATE_TEST_SUITE_P(Engines, CursorRules,
                         ::testing::Combine(::testing::ValuesIn(testedEngines()), ::testing::ValuesIn(cases)),
                         [](const auto& info) {
                             // The engine's name goes in front because GoogleTest requires unique
                             // test names, and the same case name comes back for each engine.
                             std::string n = std::string(engineName(std::get<0>(info.param))) + "_" +
                                             std::get<1>(info.param).name;
                             // GoogleTest takes only letters, digits and underscores here. "delete
                             // first, next" becomes "delete_first__next", so two case names that
                             // differ only in punctuation would collide. The cast is needed
                             // because isalnum is undefined for negative char values.
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

// Fixture for the tests that run once per engine; the tables they share through t come from
// EngineTest.
class Cursor : public EngineTest {};
INSTANTIATE_ON_ENGINES(Cursor);

TEST_P(Cursor, WalksMoreRowsThanOnePageBothWays)
{
    std::vector<CardRow> rows;
    // Past a first page, and past the longer pages a walk that keeps going reads.
    for (int i = 1; i <= 6000; ++i)
        rows.push_back(cardsNumbered({i * 2})[0]);
    t.addCards(rows);
    StoreSession s;
    BCursor cur(&s.db, t.cardsPath.c_str(), 0, 0);
    // last starts below the smallest card number, 2, so the order check in the loop holds for the
    // first row too.
    int n = 0, last = 0;
    while (cur.gotoNext() == stOk) {
        // The reference is taken before getRecord fills the buffer; getRecord without an argument
        // reads into the cursor's own record, so rec shows the new row.
        BRecord& rec = *cur.ownRecord;
        ASSERT_EQ(cur.getRecord(), stOk);
        std::int32_t no = 0;
        int blank = 0;
        EXPECT_EQ(rec.getField(1, no, blank), stOk);
        std::string sur;
        EXPECT_EQ(rec.getField(3, sur, blank), stOk);
        // Strictly greater, so a row delivered twice or out of order where two pages meet stops
        // the test at once.
        ASSERT_GT(no, last);
        // The surname is built from the card number, which shows that both fields came from the
        // same row.
        ASSERT_EQ(sur, "S" + std::to_string(no));
        last = no;
        ++n;
    }
    // The loop ends on whatever is not stOk; this tells the end of the table from a read error.
    EXPECT_EQ(cur.status, stEndOfTable);
    EXPECT_EQ(n, 6000);
    n = 0;
    while (cur.gotoPrev() == stOk)
        ++n;
    // One less than 6000: the failed gotoNext left the cursor on card 12000, so the first gotoPrev
    // already gives 11998. The failed gotoPrev at the other end likewise leaves it on card 2.
    EXPECT_EQ(n, 5999);
    EXPECT_EQ(currentKey(cur), "2");
}

TEST_P(Cursor, SetToCursorCopiesEndsRowsAndGaps)
{
    t.addCards(cardsNumbered({10, 20, 30}));
    StoreSession s;
    BCursor a(&s.db, t.cardsPath.c_str(), 0, 0), b(&s.db, t.cardsPath.c_str(), 0, 0);
    BCursor tel(&s.db, t.telPath.c_str(), 0, 0);

    // Behind the last row there is no record to copy, so b must take over the place itself: R
    // gives 410, and P comes back to 30.
    EXPECT_EQ(a.gotoEnd(), stOk);
    EXPECT_EQ(b.setToCursor(&a), stOk);
    EXPECT_EQ(run(b, "R P"), "410 30");
    EXPECT_EQ(a.gotoBegin(), stOk);
    EXPECT_EQ(b.setToCursor(&a), stOk);
    EXPECT_EQ(run(b, "R N"), "410 10");
    // From before the first row, two steps put a on 20.
    run(a, "N N");
    EXPECT_EQ(b.setToCursor(&a), stOk);
    EXPECT_EQ(run(b, "R"), "20");
    run(a, "D");   // a stands in the gap where 20 was
    EXPECT_EQ(b.setToCursor(&a), stOk);
    // b takes over the gap as well: no current record, and the next row is 30, the same as a would
    // find.
    EXPECT_EQ(run(b, "R N"), "410 30");
    // A cursor on another table is refused, and b stays on 30, where the N before left it.
    EXPECT_EQ(b.setToCursor(&tel), stDifferentTables);
    EXPECT_EQ(run(b, "R"), "30");
}

TEST_P(Cursor, SetToCursorOfARowOnlyTheOtherCursorHasSeen)
{
    t.addCards(cardsNumbered({10, 30}));
    StoreSession s;
    BCursor a(&s.db, t.cardsPath.c_str(), 0, 0), b(&s.db, t.cardsPath.c_str(), 0, 0);
    // This read must come before the insert below, so that b holds rows among which 20 is missing.
    EXPECT_EQ(run(b, "N"), "10");   // b's page holds 10 and 30
    t.exec("INSERT INTO CARDS (CardNo, FirstName) VALUES (20, 'Twenty')");
    // The insert came from outside the session, so a has to refresh before its search can find 20.
    // b is not refreshed itself.
    EXPECT_EQ(a.refresh(), stOk);
    EXPECT_EQ(run(a, "S20"), "20");
    ASSERT_EQ(b.setToCursor(&a), stOk);
    // b must stand on 20 and also meet it again when walking back from 30, which it could not do
    // from the rows it read first.
    EXPECT_EQ(run(b, "R N P"), "20 30 20");
}

// Another program may store keys the table's rules forbid (the sqlite3 tool with its
// CHECK rules switched off); walking must still end, both ways.
TEST(CursorOnFiles, WalksEndOverKeysStoredAsTextOrRealByAnotherProgram)
{
    TableDir t;
    std::vector<CardRow> rows;
    for (int i = 1; i <= 300; ++i)
        rows.push_back(cardsNumbered({i})[0]);
    t.addCards(rows);
    ASSERT_EQ(sqlite3Tool(t.cardsPath, "PRAGMA ignore_check_constraints = 1;"
                                       "INSERT INTO CARDS (CardNo, FirstName) VALUES ('abc', 'Text');"
                                       "INSERT INTO CARDS (CardNo, FirstName) VALUES (1.5, 'Real');"
                                       "INSERT INTO CARDS (CardNo, FirstName) VALUES (9999999999, 'Big');"),
              0);
    StoreSession s;
    BCursor cur(&s.db, t.cardsPath.c_str(), 0, 0);
    for (const char* way : {"forward", "backward"}) {
        const bool forward = way[0] == 'f';
        forward ? cur.gotoBegin() : cur.gotoEnd();
        int steps = 0;
        Retcode r;
        // Read as text because 9999999999 does not fit a 32-bit integer.
        std::string last;
        // The limit of 1000 steps stops a walk that goes round in circles. r is then still stOk,
        // and the status check after the loop fails instead of the test hanging.
        while ((r = forward ? cur.gotoNext() : cur.gotoPrev()) == stOk && steps <= 1000) {
            ++steps;
            int blank = 0;
            EXPECT_EQ(cur.getRecord(), stOk);
            EXPECT_EQ(cur.ownRecord->getField(1, last, blank), stOk);
        }
        EXPECT_EQ(r, forward ? stEndOfTable : stStartOfTable) << way;
        // The file was given 303 rows, yet 301 steps are expected: the 300 cards and 9999999999,
        // without 1.5 and 'abc'. SQLite sorts text after numbers, so the forward walk would
        // otherwise end on 'abc'.
        EXPECT_EQ(steps, 301) << way;
        EXPECT_EQ(last, forward ? "9999999999" : "1") << way;
    }
}

TEST_P(Cursor, SearchIndexOnTelKeyPrefix)
{
    std::vector<TelRow> tels;
    // The rows go in out of key order, so the order found later must come from the key. The first
    // element spells out std::tuple so that the type of the whole list can be deduced.
    for (auto [entry, card, number] : {std::tuple{3, 5, "555-3"}, {1, 9, "555-1b"}, {2, 7, "555-2"}, {1, 7, "555-1a"}}) {
        TelRow r;
        r.entryNo = static_cast<std::int16_t>(entry);
        r.cardNo = card;
        r.number = number;
        tels.push_back(r);
    }
    t.addTels(tels);
    StoreSession s;
    BCursor cur(&s.db, t.telPath.c_str(), 0, 0);
    ASSERT_EQ(cur.status, stOk);
    BRecord key(&cur);
    // Searches by the first n key fields and returns the number of the row found, or the status as
    // text. A card of 0 means that field 2 stays blank, which fits n = 1.
    auto found = [&](int entry, int card, int n) {
        // The record is used again for each search; without clearing it, the card of an earlier
        // call would stay in field 2.
        EXPECT_EQ(key.clear(), stOk);
        EXPECT_EQ(key.putField(1, static_cast<std::int16_t>(entry)), stOk);
        if (card) {
            EXPECT_EQ(key.putField(2, static_cast<std::int32_t>(card)), stOk);
        }
        if (Retcode r = cur.searchIndex(&key, searchFirst, n); r != stOk)
            return std::to_string(r);
        EXPECT_EQ(cur.getRecord(), stOk);
        std::string number;
        int blank = 0;
        EXPECT_EQ(cur.ownRecord->getField(3, number, blank), stOk);
        return number;
    };
    // Two rows have entry 1. searchFirst must give the one with the lower card, 7, although card 9
    // was added before it.
    EXPECT_EQ(found(1, 0, 1), "555-1a");
    EXPECT_EQ(found(2, 0, 1), "555-2");
    EXPECT_EQ(found(1, 9, 2), "555-1b");
    // Entry 2 exists and card 9 exists, but not together in one row, so a search on both fields
    // finds nothing.
    EXPECT_EQ(found(2, 9, 2), "89");
    EXPECT_EQ(found(4, 0, 1), "89");
    // The failed searches left the cursor on 1/9; rows come by entry, then card number.
    std::string walk;
    EXPECT_EQ(cur.gotoBegin(), stOk);
    while (cur.gotoNext() == stOk) {
        EXPECT_EQ(cur.getRecord(), stOk);
        std::string number;
        int blank = 0;
        EXPECT_EQ(cur.ownRecord->getField(3, number, blank), stOk);
        walk += number + " ";
    }
    EXPECT_EQ(walk, "555-1a 555-1b 555-2 555-3 ");
}

TEST_P(Cursor, RowDeletedByAnotherUserGives50AndKeepsItsPlace)
{
    t.addCards(cardsNumbered({10, 20, 30}));
    StoreSession s;
    BCursor cur(&s.db, t.cardsPath.c_str(), 0, 0);
    run(cur, "N N");
    // Fills the buffer while card 20 still exists; the later check that it keeps its content
    // depends on this.
    ASSERT_EQ(cur.getRecord(), stOk);
    t.exec("DELETE FROM CARDS WHERE CardNo = 20");
    EXPECT_TRUE(seesChange(cur));
    EXPECT_EQ(cur.refresh(), stOk);
    EXPECT_EQ(cur.hasChanged(), 0);
    EXPECT_EQ(cur.getRecord(), stRecordDeleted);
    std::int32_t no = 0;
    int blank = 0;
    EXPECT_EQ(cur.ownRecord->getField(1, no, blank), stOk);
    EXPECT_EQ(no, 20) << "the buffer keeps what it held";
    // lockRecord returns a handle, so 0 means failure and the reason has to be read from status.
    EXPECT_EQ(cur.lockRecord(), 0);
    EXPECT_EQ(cur.status, stRecordDeleted);
    EXPECT_EQ(cur.deleteRec(), stRecordDeleted);
    // The cursor still holds the place of the vanished 20, so the next row is 30.
    EXPECT_EQ(run(cur, "N"), "30");
    // The same again for updateRec, this time on the last row.
    run(cur, "S30");
    t.exec("DELETE FROM CARDS WHERE CardNo = 30");
    EXPECT_EQ(cur.refresh(), stOk);
    BRecord rec(&cur);
    EXPECT_EQ(rec.putField(1, 30), stOk);
    EXPECT_EQ(rec.putField(2, "Back"), stOk);
    EXPECT_EQ(cur.updateRec(&rec), stRecordDeleted);
    EXPECT_EQ(t.cardsText(), "10 F10 S10");
    // 20 and 30 are both gone by now, so the row before the lost place is 10.
    EXPECT_EQ(run(cur, "P"), "10");
}

TEST_P(Cursor, OwnWritesAreSeenAtOnceByTheSessionsOtherCursors)
{
    t.addCards(cardsNumbered({10, 20, 30}));
    StoreSession s;
    BCursor writer(&s.db, t.cardsPath.c_str(), 0, 0), reader(&s.db, t.cardsPath.c_str(), 0, 0);
    // Asked before the writes, so that the reader already has a count that the writes must
    // correct.
    EXPECT_EQ(reader.getRecCount(), 3);
    EXPECT_EQ(run(reader, "N N N"), "10 20 30");   // the reader's page holds all three

    BRecord rec(&writer);
    EXPECT_EQ(rec.putField(1, 40), stOk);
    EXPECT_EQ(rec.putField(2, "Dora"), stOk);
    ASSERT_EQ(writer.insertRec(&rec), stOk);
    // insertRec leaves the writer on the row it added.
    EXPECT_EQ(currentKey(writer), "40");
    EXPECT_EQ(reader.getRecCount(), 4);
    // The reader stood on 30, the last row it had read, and finds 40 behind it without a refresh.
    EXPECT_EQ(run(reader, "N"), "40");

    run(writer, "S20");
    // Reads the whole row into rec first, replacing the values left from the insert, so that the
    // update changes field 3 alone.
    EXPECT_EQ(writer.getRecord(&rec), stOk);
    EXPECT_EQ(rec.putField(3, "Changed"), stOk);
    ASSERT_EQ(writer.updateRec(&rec), stOk);
    run(reader, "S20");
    std::string surname;
    int blank = 0;
    EXPECT_EQ(reader.getRecord(), stOk);
    EXPECT_EQ(reader.ownRecord->getField(3, surname, blank), stOk);
    EXPECT_EQ(surname, "Changed");

    run(writer, "S10 D");
    EXPECT_EQ(reader.getRecCount(), 3);
    EXPECT_EQ(run(reader, "B N"), "ok 20");
    EXPECT_EQ(reader.hasChanged(), 0) << "own writes are no other user's change";
}

// The count is kept across the session's own writes rather than taken again: only a
// write that went in may move it, and another user's change waits for the refresh.
TEST_P(Cursor, TheKeptCountMovesOnlyWithOwnWritesThatWentIn)
{
    t.addCards(cardsNumbered({10, 20, 30}));
    StoreSession s;
    BCursor writer(&s.db, t.cardsPath.c_str(), 0, 0), reader(&s.db, t.cardsPath.c_str(), 0, 0);
    EXPECT_EQ(reader.getRecCount(), 3);

    BRecord rec(&writer);
    // 20 is taken already, so the insert is bound to fail and the count must stay at 3.
    ASSERT_EQ(rec.putField(1, 20), stOk);
    EXPECT_NE(writer.insertRec(&rec), stOk) << "a key already there";
    EXPECT_EQ(reader.getRecCount(), 3);

    EXPECT_EQ(run(writer, "S30"), "30");
    t.exec("DELETE FROM CARDS WHERE CardNo = 30;");
    EXPECT_EQ(run(writer, "D"), std::to_string(stRecordDeleted)) << "gone before our delete";
    EXPECT_EQ(reader.getRecCount(), 3) << "another user's delete is seen after the refresh";
    EXPECT_EQ(run(writer, "S10 D"), "10 ok");
    // The kept count goes from 3 to 2 for the session's own delete of 10, although the table now
    // holds only card 20. The refresh below brings it to 1.
    EXPECT_EQ(reader.getRecCount(), 2);
    EXPECT_EQ(reader.refresh(), stOk);
    EXPECT_EQ(reader.getRecCount(), 1);
}

TEST_P(Cursor, AnotherUsersChangesAreSeenAfterRefresh)
{
    t.addCards(cardsNumbered({10, 20, 30}));
    StoreSession s;
    BCursor cur(&s.db, t.cardsPath.c_str(), 0, 0);
    // The count and the walk come before the outside changes, so that the cursor has old values
    // the refresh must replace.
    EXPECT_EQ(cur.getRecCount(), 3);
    EXPECT_EQ(run(cur, "N N N"), "10 20 30");
    t.exec("INSERT INTO CARDS (CardNo, FirstName) VALUES (15, 'Eve');"
           "UPDATE CARDS SET Surname = 'Tool' WHERE CardNo = 30;"
           "DELETE FROM CARDS WHERE CardNo = 10;");
    EXPECT_TRUE(seesChange(cur));
    EXPECT_EQ(cur.refresh(), stOk);
    EXPECT_EQ(cur.hasChanged(), 0);
    // One row came and one went, so the count is 3 again; the walk below is what shows the new
    // rows.
    EXPECT_EQ(cur.getRecCount(), 3);
    // The last N fails and leaves the cursor on 30, the row whose changed surname is read next.
    EXPECT_EQ(run(cur, "B N N N N"), "ok 15 20 30 101");
    std::string surname;
    int blank = 0;
    EXPECT_EQ(cur.getRecord(), stOk);
    EXPECT_EQ(cur.ownRecord->getField(3, surname, blank), stOk);
    EXPECT_EQ(surname, "Tool");
}

TEST_P(Cursor, KeyAndRuleViolationsChangeNothing)
{
    t.addCards(cardsNumbered({10}));
    StoreSession s;
    BCursor cur(&s.db, t.cardsPath.c_str(), 0, 0);
    BRecord rec(&cur);
    EXPECT_EQ(rec.putField(1, 10), stOk);
    EXPECT_EQ(cur.insertRec(&rec), stKeyViolation);
    // Clearing blanks the key as well, so the second insert breaks a rule of the table rather than
    // repeating the duplicate key.
    EXPECT_EQ(rec.clear(), stOk);
    EXPECT_EQ(rec.putField(2, "No key"), stOk);
    EXPECT_EQ(cur.insertRec(&rec), stRuleViolation);
    EXPECT_EQ(t.cardsText(), "10 F10 S10");
    EXPECT_EQ(run(cur, "N"), "10");
}

}  // namespace

namespace {

TEST_P(Cursor, FieldsReadFromRowToRowComeRightWhileThePagesLearnThem)
{
    std::vector<CardRow> rows;
    for (int i = 1; i <= 600; ++i) {
        CardRow r = cardsNumbered({i})[0];
        r.city = "C" + std::to_string(i);
        r.notes = "N" + std::to_string(i);
        r.title = "T" + std::to_string(i);
        rows.push_back(r);
    }
    t.addCards(rows);
    StoreSession s;
    BCursor cur(&s.db, t.cardsPath.c_str(), 0, 0);
    // Field numbers with the letter that starts their text, so a value can be checked against its
    // row's card number: field 7 of card 12 is "C12".
    const std::pair<unsigned, const char*> fields[] = {{3, "S"}, {7, "C"}, {11, "N"}, {12, "T"}, {2, "F"}};
    // Not reset between the two walks, so the backward walk begins at 600 and reads five fields
    // from its first row.
    int i = 0;
    for (bool forward : {true, false}) {
        forward ? cur.gotoBegin() : cur.gotoEnd();
        while ((forward ? cur.gotoNext() : cur.gotoPrev()) == stOk) {
            ASSERT_EQ(cur.getRecord(), stOk);
            std::int32_t no = 0;
            int blank = 0;
            EXPECT_EQ(cur.ownRecord->getField(1, no, blank), stOk);
            // Row by row, ever more fields are read, in changing order.
            const int count = std::min(5, 1 + i / 100);
            for (int k = 0; k < count; ++k) {
                // The starting field moves on with each row: at i = 150 fields 3 and 7 are read,
                // at i = 151 fields 7 and 11.
                const auto& [field, prefix] = fields[(i + k) % 5];
                char buf[64];
                ASSERT_EQ(cur.ownRecord->getField(field, buf, sizeof buf, blank), stOk);
                ASSERT_EQ(std::string(buf), prefix + std::to_string(no)) << "row " << no << " field " << field;
            }
            ++i;
        }
    }
    // Both walks give 600 rows, because gotoEnd stands behind the last row and the first gotoPrev
    // therefore delivers it.
    EXPECT_EQ(i, 1200);
}

}  // namespace

#include "tests/store/fulldisk.h"

namespace {

// A file that may not grow (here: the process's file size limit) is a full disk to the
// user; what was written stays, whole.
TEST(CursorOnFiles, FullDiskIsReportedAndLeavesTheTableWhole)
{
    TableDir t;
    t.addCards(cardsNumbered({1}));
    // The work runs in a child process, where a failed expectation would not reach this test's
    // result. Status and count therefore come back as numbers and are checked here.
    const std::vector<int> reply = onAFullDisk([&] {
        StoreSession s;
        BCursor cur(&s.db, t.cardsPath.c_str(), 0, 0);
        BRecord rec(&cur);
        // Starting from the cursor's status means that a failed open skips the loop and is
        // reported as it is.
        Retcode r = cur.status;
        // The bound only ends a run that never fails: 4998 rows with 200 characters each are close
        // to 1 MB, far beyond the 64 KiB limit.
        for (std::int32_t no = 2; r == stOk && no < 5000; ++no) {
            // A braced list is evaluated from left to right, so the record is cleared before the
            // new values go in.
            r = firstFailure({rec.clear(), rec.putField(1, no), rec.putField(11, std::string(200, 'n'))});
            if (r == stOk)
                r = cur.insertRec(&rec);
        }
        return std::vector<int>{r, cur.getRecCount()};
    });
    ASSERT_EQ(reply.size(), 2u);
    EXPECT_EQ(reply[0], stDiskFull) << statusText(reply[0]);
    std::string out;
    // The check runs from the parent, to which the file size limit does not apply, and reads the
    // file with a different program.
    ASSERT_EQ(sqlite3Tool(t.cardsPath, "PRAGMA integrity_check; SELECT count(*) FROM CARDS;", &out), 0);
    // "ok" is SQLite's answer when the integrity check finds no fault. The row count must equal
    // the cursor's own, so the refused insert is counted by neither.
    EXPECT_EQ(out, "ok\n" + std::to_string(reply[1]) + "\n");
    // Card 1 was there before, so more than 1 shows that some inserts went in before the room ran
    // out.
    EXPECT_GT(reply[1], 1);
}

}  // namespace
