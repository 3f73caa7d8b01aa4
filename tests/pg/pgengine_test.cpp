// The store's cursors on tables of a database server: the same positions, refusals,
// locks, notices and transactions as on table files, between sessions of this process
// and other processes, and across a lost connection.
#include "tests/pg/pgtest.h"

#include "store/cards/schema.h"
#include "store/cards/tablepath.h"
#include "store/engine/bcursor.h"
#include "store/engine/bdatabase.h"
#include "store/engine/bengine.h"
#include "store/engine/brecord.h"
#include "store/engine/pg/pgschema.h"
#include "store/engine/sqlite/session.h"
#include "tests/support/peer.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

using store_detail::PgConnection;

namespace {

// One user of the card file: an engine and a store session of its own.
struct Client {
    // The database is given the engine's address, so the engine is declared first: it is built
    // before the database and destroyed after it.
    BEngine engine{bEngineShared};
    BDatabase db{&engine};
};

// Fills only the card number and first name. The result may come from filling the buffer or from
// the insert itself, whichever fails first.
Retcode putCard(BCursor& cur, std::int32_t cardNo, const std::string& firstName)
{
    BRecord rec(&cur);
    if (Retcode r = rec.putField(1, cardNo); r != stOk)
        return r;
    if (Retcode r = rec.putField(2, firstName); r != stOk)
        return r;
    return cur.insertRec(&rec);
}

// Field 1 is the entry number and field 2 the card number, the order of the primary key; index 1
// sorts by them the other way round.
Retcode putTel(BCursor& cur, std::int16_t entryNo, std::int32_t cardNo, const std::string& number)
{
    BRecord rec(&cur);
    if (Retcode r = rec.putField(1, entryNo); r != stOk)
        return r;
    if (Retcode r = rec.putField(2, cardNo); r != stOk)
        return r;
    if (Retcode r = rec.putField(3, number); r != stOk)
        return r;
    return cur.insertRec(&rec);
}

// The current row's first n key fields, "a/b".
std::string current(BCursor& cur, unsigned n = 1)
{
    BRecord rec(&cur);
    // A failed read comes back as text holding the status number, so a comparison in a test fails
    // with the reason visible, and a test can also expect that text.
    if (cur.getRecord(&rec) != stOk)
        return "status " + std::to_string(cur.status);
    std::string out;
    for (unsigned f = 1; f <= n; ++f) {
        std::int32_t v = 0;
        int blank = 0;
        (void)rec.getField(f, v, blank);
        out += (f > 1 ? "/" : "") + std::to_string(v);
    }
    return out;
}

// gotoBegin stands before the first row, so the first gotoNext reaches it. The loop ends on
// whatever status is not stOk, so an error shortens the text just as the end of the table does.
// After a full walk the cursor still stands on the last row.
std::string walk(BCursor& cur, unsigned n = 1)
{
    std::string out;
    if (cur.gotoBegin() != stOk)
        return "begin failed";
    while (cur.gotoNext() == stOk)
        out += (out.empty() ? "" : " ") + current(cur, n);
    return out;
}

Retcode findCard(BCursor& cur, std::int32_t cardNo)
{
    BRecord rec(&cur);
    if (Retcode r = rec.putField(1, cardNo); r != stOk)
        return r;
    // The last argument limits the match to one key field, the only one filled here. On success
    // the cursor stands on the card, ready for a lock, delete or read.
    return cur.searchIndex(&rec, searchFirst, 1);
}

std::string firstName(BCursor& cur)
{
    BRecord rec(&cur);
    std::string name;
    int blank = 0;
    if (cur.getRecord(&rec) != stOk || rec.getField(2, name, blank) != stOk)
        return "status " + std::to_string(cur.status);
    return name;
}

// What a session's first calls after its connection was cut report: the refresh may
// already see it on the socket, else the count's query meets it.
Retcode toldLoss(BCursor& cur)
{
    if (Retcode r = cur.refresh(); r != stOk)
        return r;
    (void)cur.getRecCount();
    return cur.status;
}

// Adds empty cards and tel tables to the database the base fixture provides, so each test starts
// without rows.
class PgEngine : public PgTest {
protected:
    void SetUp() override
    {
        PgTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it must be
        // checked here, or the setup would go on without a server.
        if (HasFatalFailure())
            return;
        PgConnection conn;
        connect(conn);
        ASSERT_EQ(store_detail::pgCreateTables(conn, "cards", "tel"), stOk) << conn.lastMessage();
    }

    // Tests append "&table=name" to this path, which relies on the server's URI already having a
    // query part.
    std::string cardsPath() const { return server().uri(db_); }
    std::string telPath() const { return telTablePath(cardsPath()); }
};

}  // namespace

// With no table named, the sibling is "tel". A named table gets "_tel" added, its escapes kept and
// its parameter moved behind the others. For a table file, the file name is replaced within the
// same directory.
TEST(PgPath, TelsSiblingOnAServerIsTheTableBesideInTheSameDatabase)
{
    struct Case {
        std::string cards, tel;
    } cases[] = {
        {"postgresql://h/db", "postgresql://h/db?table=tel"},
        {"postgres://h/db?table=Office%20A&sslmode=require", "postgres://h/db?sslmode=require&table=Office%20A_tel"},
        {"/home/a/FRIENDS.DB", "/home/a/TEL.DB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(telTablePath(c.cards), c.tel) << c.cards;
}

TEST_F(PgEngine, PositionsGapsAndRefusalsAsOnFiles)
{
    Client a;
    BCursor cur(&a.db, cardsPath().c_str(), 0, 0);
    ASSERT_EQ(cur.status, stOk);
    EXPECT_EQ(cur.gotoNext(), stTableEmpty);
    EXPECT_EQ(cur.gotoPrev(), stTableEmpty);
    // The cards go in out of order, so the walk below shows key order and not the order of
    // insertion.
    for (int no : {30, 10, 20, 40})
        ASSERT_EQ(putCard(cur, no, "N" + std::to_string(no)), stOk);
    EXPECT_EQ(current(cur), "40") << "the cursor stands on the row it inserted";
    EXPECT_EQ(putCard(cur, 20, "again"), stKeyViolation);
    EXPECT_EQ(walk(cur), "10 20 30 40");
    // The walk already ended on a refused step past 40. A second refused step must not move the
    // cursor either, so 40 is still the current row.
    EXPECT_EQ(cur.gotoNext(), stEndOfTable);
    EXPECT_EQ(current(cur), "40");
    // The end is a place after the last row, so one step back gives 40 and not 30.
    ASSERT_EQ(cur.gotoEnd(), stOk);
    ASSERT_EQ(cur.gotoPrev(), stOk);
    EXPECT_EQ(current(cur), "40");
    ASSERT_EQ(cur.gotoBegin(), stOk);
    ASSERT_EQ(cur.gotoNext(), stOk);
    EXPECT_EQ(cur.gotoPrev(), stStartOfTable);
    EXPECT_EQ(cur.getRecCount(), 4);

    // The gap after a delete: the rows around it, and no current row.
    ASSERT_EQ(findCard(cur, 20), stOk);
    ASSERT_EQ(cur.deleteRec(), stOk);
    EXPECT_EQ(cur.getRecord(), stNoCurrentRecord);
    ASSERT_EQ(cur.gotoNext(), stOk);
    EXPECT_EQ(current(cur), "30");
    // With 20 gone as well, the row before the gap that 30 leaves is 10.
    ASSERT_EQ(findCard(cur, 30), stOk);
    ASSERT_EQ(cur.deleteRec(), stOk);
    ASSERT_EQ(cur.gotoPrev(), stOk);
    EXPECT_EQ(current(cur), "10");
    ASSERT_EQ(findCard(cur, 40), stOk);
    ASSERT_EQ(cur.deleteRec(), stOk);
    EXPECT_EQ(cur.gotoNext(), stEndOfTable) << "deleting the last row leaves the cursor after the last";
    // A search that finds nothing leaves no current row, so the read after it gives a status and
    // not the row of an earlier position.
    EXPECT_EQ(findCard(cur, 20), stRecordNotFound);
    EXPECT_EQ(current(cur), "status 410");

    // An update that moves the key: the cursor follows the row.
    ASSERT_EQ(findCard(cur, 10), stOk);
    BRecord rec(&cur);
    ASSERT_EQ(cur.getRecord(&rec), stOk);
    ASSERT_EQ(rec.putField(1, std::int32_t{70}), stOk);
    // Field 1 is the primary key, so this rewrites the key from 10 to 70. The walk and the count
    // of 1 below show that the row moved and was not copied.
    ASSERT_EQ(cur.updateRec(&rec), stOk);
    EXPECT_EQ(current(cur), "70");
    EXPECT_EQ(walk(cur), "70");
    EXPECT_EQ(cur.getRecCount(), 1);

    // The server's own rules answer as the file's.
    ASSERT_EQ(rec.putField(1, std::int32_t{71}), stOk);
    ASSERT_EQ(rec.putField(2, std::string(31, 'x')), stTextTooLong);
}

TEST_F(PgEngine, LongWalksCrossPagesBothWays)
{
    Client a;
    BCursor cur(&a.db, cardsPath().c_str(), 0, 0);
    ASSERT_EQ(cur.status, stOk);
    // The rows are written outside the cursor's session, so the cursor is refreshed before it is
    // walked.
    sql("INSERT INTO cards (\"CardNo\", \"FirstName\") SELECT g, 'n' || g FROM generate_series(1, 700) g");
    ASSERT_EQ(cur.refresh(), stOk);
    int n = 0, last = 0;
    ASSERT_EQ(cur.gotoBegin(), stOk);
    while (cur.gotoNext() == stOk) {
        const int no = std::stoi(current(cur));
        // Comparing with the card before catches a row skipped or met twice where one page ends
        // and the next begins, as between 256 and 257.
        ASSERT_EQ(no, last + 1);
        last = no;
        ++n;
    }
    EXPECT_EQ(n, 700);
    ASSERT_EQ(cur.gotoEnd(), stOk);
    for (int want = 700; want >= 1; --want) {
        ASSERT_EQ(cur.gotoPrev(), stOk);
        ASSERT_EQ(current(cur), std::to_string(want));
    }
    // The last step back reached card 1, and its second field must belong to the same row as its
    // key.
    EXPECT_EQ(firstName(cur), "n1");
    EXPECT_EQ(cur.getRecCount(), 700);
}

// A long walk's pages from the fourth on are asked for ahead, while the caller reads the
// one before; what comes ahead is never older than the session's own writes or the last
// refresh, other calls of the session go between, and a loss is told once.
TEST_F(PgEngine, ALongWalksPagesReadAheadAreNeverOlderThanWritesOrARefresh)
{
    Client a;
    // Both cursors belong to one client, so what `other` writes counts as the session's own write
    // for `cur`.
    BCursor cur(&a.db, cardsPath().c_str(), 0, 0), other(&a.db, cardsPath().c_str(), 0, 0);
    ASSERT_EQ(cur.status, stOk);
    ASSERT_EQ(other.status, stOk);
    const int rows = 20000;
    sql("INSERT INTO cards (\"CardNo\", \"FirstName\") SELECT g, 'n' || g FROM generate_series(1, " +
        std::to_string(rows) + ") g");
    ASSERT_EQ(cur.refresh(), stOk);
    // Cards deleted on the way; the walks are compared with 1 to 20000 less these.
    std::set<int> gone;
    std::vector<int> seen;
    int lost = 0;
    // Steps on until the card `until` (0: to the end), keeping what it meets.
    auto stepTo = [&](bool forward, int until) {
        while (true) {
            const Retcode r = forward ? cur.gotoNext() : cur.gotoPrev();
            // A step that meets the loss is counted and tried again. The retry must go on from the
            // same place, or the final comparison shows a card twice or missing.
            if (r == stConnectionLost) {
                ++lost;
                continue;
            }
            // Reaching the end in the walking direction counts as success even if `until` was not
            // met; another status gives false. No card has number 0, so 0 runs to the end.
            if (r != stOk)
                return r == (forward ? stEndOfTable : stStartOfTable);
            seen.push_back(std::stoi(current(cur)));
            if (seen.back() == until)
                return true;
        }
    };
    auto expectEveryCardOnce = [&](bool forward) {
        std::vector<int> want;
        for (int no = 1; no <= rows; ++no)
            if (!gone.count(no))
                want.push_back(no);
        if (!forward)
            std::reverse(want.begin(), want.end());
        // The form with both end iterators copes with lists of different length. The lists are
        // equal only if both ran out together; otherwise the first difference is named, with -1
        // for the side that ended.
        const auto at = std::mismatch(seen.begin(), seen.end(), want.begin(), want.end());
        EXPECT_TRUE(at.first == seen.end() && at.second == want.end())
            << "card " << (at.first == seen.end() ? -1 : *at.first) << " met where card "
            << (at.second == want.end() ? -1 : *at.second) << " was due (-1: none)";
        seen.clear();
    };

    // The walk's pages hold 256, 1024, then 4096 rows: standing on a page's last row, the
    // next page's rows are on their way, and the step on may take them.
    ASSERT_EQ(cur.gotoBegin(), stOk);
    // 256 + 1024 + 4096 = 5376, so the walk now stands on the last row of its third page, when the
    // fourth may already have been asked for.
    ASSERT_TRUE(stepTo(true, 5376));
    // Card 6000 lies in that fourth page, so rows fetched before this delete must not be handed
    // out, or the comparison finds a card that is gone.
    ASSERT_EQ(findCard(other, 6000), stOk);
    ASSERT_EQ(other.deleteRec(), stOk);
    gone.insert(6000);
    // 5377 to 9473 are 4097 numbers; less 6000 that makes a full page of 4096, so the walk stands
    // on a page's last row again.
    ASSERT_TRUE(stepTo(true, 9473));   // the page read after the delete: 5377 on, less 6000
    // This delete comes from another session. The cursor owes its effect only after a refresh, so
    // the test waits for the notice, refreshes, and only then counts 10000 as gone.
    sql("DELETE FROM cards WHERE \"CardNo\" = 10000");
    EXPECT_TRUE(eventually([&] { return cur.hasChanged() == 1; }));
    ASSERT_EQ(cur.refresh(), stOk);
    gone.insert(10000);
    ASSERT_TRUE(stepTo(true, 12000));
    // A search, a lock and an unlock go over the same session in the middle of the walk. They must
    // get their own answers, and the walk must lose no row to them.
    ASSERT_EQ(findCard(other, 15000), stOk);
    const int held = other.lockRecord();
    ASSERT_GT(held, 0);
    ASSERT_EQ(other.unlockRecord(held), stOk);
    ASSERT_TRUE(stepTo(true, 0));
    expectEveryCardOnce(true);

    ASSERT_EQ(cur.gotoEnd(), stOk);
    ASSERT_TRUE(stepTo(false, 17000));
    // The pid condition spares the session running this statement. The 2000 makes the server wait
    // up to that many milliseconds for each process to end.
    sql("SELECT pg_terminate_backend(pid, 2000) FROM pg_stat_activity WHERE datname = current_database() AND "
        "pid <> pg_backend_pid();");
    ASSERT_TRUE(stepTo(false, 0));
    // Exactly one step may report the loss, even if a page was on its way when the session ended.
    EXPECT_EQ(lost, 1);
    expectEveryCardOnce(false);
}

TEST_F(PgEngine, AnotherClientsWritesLocksAndNotices)
{
    Client a, b;
    // Two clients mean two sessions, so each sees the other's writes as foreign and is held off by
    // the other's locks.
    BCursor mine(&a.db, cardsPath().c_str(), 0, 0), theirs(&b.db, cardsPath().c_str(), 0, 0);
    ASSERT_EQ(mine.status, stOk);
    ASSERT_EQ(theirs.status, stOk);
    for (int no : {10, 20, 30})
        ASSERT_EQ(putCard(mine, no, "mine"), stOk);
    EXPECT_EQ(mine.hasChanged(), 0) << "the session's own writes are no other user's change";
    // A notice arrives some time after the write, so it is polled for. The refresh then uses it
    // up, and hasChanged goes back to 0.
    EXPECT_TRUE(eventually([&] { return theirs.hasChanged() == 1; }));
    ASSERT_EQ(theirs.refresh(), stOk);
    EXPECT_EQ(theirs.hasChanged(), 0);
    EXPECT_EQ(walk(theirs), "10 20 30");

    // 50 for a row another client deleted, the buffer unchanged and the place kept.
    ASSERT_EQ(findCard(mine, 20), stOk);
    BRecord buffer(&mine);
    // The buffer is a copy taken before the other client's delete. The refused calls below must
    // leave its edit alone, so the user's typing is not lost.
    ASSERT_EQ(mine.getRecord(&buffer), stOk);
    ASSERT_EQ(findCard(theirs, 20), stOk);
    ASSERT_EQ(theirs.deleteRec(), stOk);
    EXPECT_TRUE(eventually([&] { return mine.hasChanged() == 1; }));
    ASSERT_EQ(mine.refresh(), stOk);
    ASSERT_EQ(buffer.putField(2, "edited"), stOk);
    EXPECT_EQ(mine.getRecord(), stRecordDeleted);
    EXPECT_EQ(mine.updateRec(&buffer), stRecordDeleted);
    EXPECT_EQ(mine.deleteRec(), stRecordDeleted);
    // lockRecord gives a lock number above 0, or 0 with the reason in status, so a refusal needs
    // both checks.
    EXPECT_EQ(mine.lockRecord(), 0);
    EXPECT_EQ(mine.status, stRecordDeleted);
    std::string name;
    int blank = 0;
    ASSERT_EQ(buffer.getField(2, name, blank), stOk);
    EXPECT_EQ(name, "edited");
    // The cursor's place outlives its row: from where 20 was, the next row is 30.
    ASSERT_EQ(mine.gotoNext(), stOk);
    EXPECT_EQ(current(mine), "30");

    // Locks never wait: 9 at once while the other holds the row, for lock, update and
    // delete; free again at unlock and at close.
    ASSERT_EQ(findCard(theirs, 10), stOk);
    const int held = theirs.lockRecord();
    ASSERT_GT(held, 0);
    ASSERT_EQ(findCard(mine, 10), stOk);
    ASSERT_EQ(mine.getRecord(&buffer), stOk);
    // One clock runs over the three refusals, so a single one that waited for the holder would
    // break the limit of a second.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(mine.lockRecord(), 0);
    EXPECT_EQ(mine.status, stRecordLocked);
    EXPECT_EQ(mine.updateRec(&buffer), stRecordLocked);
    EXPECT_EQ(mine.deleteRec(), stRecordLocked);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    ASSERT_EQ(findCard(theirs, 10), stOk);
    ASSERT_EQ(buffer.putField(2, "theirs"), stOk);
    // The buffer was filled through the other client's cursor; both stand on tables of the same
    // structure, so it can be written here.
    EXPECT_EQ(theirs.updateRec(&buffer), stOk) << "the holder writes its own locked row";
    ASSERT_EQ(theirs.unlockRecord(held), stOk);
    // A lock number is spent once it is released; using it again is told and not ignored.
    EXPECT_EQ(theirs.unlockRecord(held), stNoSuchLock);
    const int mineHeld = mine.lockRecord();
    ASSERT_GT(mineHeld, 0);
    // The lock is left in place on purpose, so that only the close can free it.
    ASSERT_EQ(mine.close(), stOk);
    EXPECT_GT(theirs.lockRecord(), 0) << "closing the cursor freed its lock";
}

TEST_F(PgEngine, AKilledClientsLocksAreFreed)
{
    Client a;
    BCursor cur(&a.db, cardsPath().c_str(), 0, 0);
    ASSERT_EQ(cur.status, stOk);
    ASSERT_EQ(putCard(cur, 5, "five"), stOk);
    // The peer holds the lock from a process of its own, which can be killed without unlocking or
    // closing anything first.
    Peer peer(cardsPath());
    ASSERT_EQ(peer.lockCard(5), 0);
    ASSERT_EQ(findCard(cur, 5), stOk);
    EXPECT_EQ(cur.lockRecord(), 0);
    EXPECT_EQ(cur.status, stRecordLocked);
    peer.kill();
    // The server frees the lock only after it has noticed the dead client, so this is polled. The
    // try that gets the lock also gives it back.
    EXPECT_TRUE(eventually([&] {
        const int h = cur.lockRecord();
        return h > 0 && cur.unlockRecord(h) == stOk;
    }));
}

TEST_F(PgEngine, ClientsDrawingNumbersAtOnceGetUniqueOnes)
{
    constexpr int clients = 3, each = 20;
    std::vector<std::thread> threads;
    // Sized before the threads start, so each writes only its own element and no lock is needed;
    // the replies are read after the joins.
    std::vector<std::string> replies(clients);
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            Peer peer(cardsPath());
            replies[static_cast<std::size_t>(i)] = peer.command("addcards P" + std::to_string(i) + " " +
                                                                std::to_string(each) + " 2");
        });
    for (auto& t : threads)
        t.join();
    for (const auto& r : replies)
        EXPECT_EQ(r, "0 " + std::to_string(each));
    Client a;
    BCursor cards(&a.db, cardsPath().c_str(), 0, 0), tel(&a.db, telPath().c_str(), 0, 0);
    ASSERT_EQ(cards.status, stOk);
    ASSERT_EQ(tel.status, stOk);
    // Three clients with 20 cards each make 60 cards, and two TEL rows for each card make 120.
    EXPECT_EQ(cards.getRecCount(), clients * each);
    EXPECT_EQ(tel.getRecCount(), clients * each * 2);
}

TEST_F(PgEngine, TelsIndexByCardAndItsSearch)
{
    Client a;
    BCursor tel(&a.db, telPath().c_str(), 1, 0);
    ASSERT_EQ(tel.status, stOk);
    // The pairs are entry number and card number, put in so that neither index order matches the
    // order of insertion.
    for (auto [entry, card] : {std::pair{1, 7}, {2, 7}, {1, 3}, {3, 7}, {1, 9}})
        ASSERT_EQ(putTel(tel, static_cast<std::int16_t>(entry), card, "n"), stOk);
    EXPECT_EQ(walk(tel, 2), "1/3 1/7 2/7 3/7 1/9") << "card number, then entry number";
    BRecord want(&tel);
    // The card number comes first in index 1, so field 2 alone is enough for a search on one key
    // field.
    ASSERT_EQ(want.putField(2, std::int32_t{7}), stOk);
    ASSERT_EQ(tel.searchIndex(&want, searchFirst, 1), stOk);
    std::string entries = current(tel, 2);
    // The index keeps one card's rows together, so the loop can stop at the first other card, here
    // 1/9. The slash in the suffix keeps a card such as 17 from passing for 7.
    while (tel.gotoNext() == stOk && current(tel, 2).ends_with("/7"))
        entries += " " + current(tel, 2);
    EXPECT_EQ(entries, "1/7 2/7 3/7");
    ASSERT_EQ(want.putField(2, std::int32_t{8}), stOk);
    EXPECT_EQ(tel.searchIndex(&want, searchFirst, 1), stRecordNotFound);

    BCursor byKey(&a.db, telPath().c_str(), 0, 0);
    EXPECT_EQ(walk(byKey, 2), "1/3 1/7 1/9 2/7 3/7") << "the primary key: entry number, then card number";

    PgConnection conn;
    connect(conn);
    // The false leaves out the index by card, so opening with index 1 is refused until
    // pgAddCardIndex has run. The refused cursor keeps its status; a new one is opened to see the
    // index.
    ASSERT_EQ(store_detail::pgCreateTable(conn, schema::Table::tel, "plain_tel", false), stOk);
    const std::string plain = cardsPath() + "&table=plain_tel";
    BCursor noIndex(&a.db, plain.c_str(), 1, 0);
    EXPECT_EQ(noIndex.status, stNoSuchIndex);
    ASSERT_EQ(store_detail::pgAddCardIndex(conn, "plain_tel"), stOk);
    BCursor indexed(&a.db, plain.c_str(), 1, 0);
    EXPECT_EQ(indexed.status, stOk);
}

TEST_F(PgEngine, OpeningChecksTheTableAsAFileIsChecked)
{
    PgConnection conn;
    connect(conn);
    sql("CREATE TABLE foreign_one (x integer);");
    ASSERT_EQ(store_detail::pgCreateTable(conn, schema::Table::cards, "short"), stOk);
    // One column fewer is enough for a wrong structure, though pgCreateTable made the table.
    sql("ALTER TABLE short DROP COLUMN \"Title\";");
    ASSERT_EQ(store_detail::pgCreateTable(conn, schema::Table::cards, "cards_as_tel_tel"), stOk);
    struct Case {
        std::string table;
        Retcode status;
    } cases[] = {
        {"missing", stFileNotFound},
        {"foreign_one", stNotOurTable},
        {"short", stWrongStructure},
        {"cards_as_tel_tel", stWrongStructure},   // a cards table where a TEL table belongs
        {"tel", stOk},
    };
    // One client opens all the tables in turn, so a refused opening must not keep the later ones
    // from working; the last case has to succeed.
    Client a;
    for (const Case& c : cases) {
        BCursor cur(&a.db, (cardsPath() + "&table=" + c.table).c_str(), 0, 0);
        EXPECT_EQ(cur.status, c.status) << c.table;
    }
}

// A user the server lets read but not write the tables is refused at open, as a table
// file that cannot be written is: before anyone types a card that could not be kept.
TEST_F(PgEngine, AUserWhoMayNotWriteTheTablesIsRefusedAtOpenAsForAReadOnlyFile)
{
    std::string error;
    ASSERT_TRUE(server().addPasswordRole("reader", "reads-pw", error)) << error;
    sql("GRANT SELECT ON ringlore_tables TO reader;");
    const std::string reader = "postgresql://reader@/" + db_ + "?host=" + server().directory() +
                               "&port=" + std::to_string(server().port());
    const struct {
        const char* granted;
        Retcode status;
    } cases[] = {
        {"SELECT", stReadOnlyFile},
        {"SELECT, INSERT, UPDATE", stReadOnlyFile},
        {"SELECT, INSERT, UPDATE, DELETE", stOk},
    };
    // The path names the user but holds no password; libpq takes it from this variable when it
    // connects.
    setenv("PGPASSWORD", "reads-pw", 1);
    for (const auto& c : cases) {
        // Taking everything back first leaves the role with exactly the rights the case lists. The
        // second case lacks only DELETE and must still be refused.
        sql(std::string("REVOKE ALL ON cards, tel FROM reader; GRANT ") + c.granted + " ON cards, tel TO reader;");
        // A new client for each case opens its own session after the grants have changed.
        Client a;
        BCursor cards(&a.db, reader.c_str(), 0, 0), tel(&a.db, telTablePath(reader).c_str(), 0, 0);
        EXPECT_EQ(cards.status, c.status) << c.granted;
        EXPECT_EQ(tel.status, c.status) << c.granted;
        if (c.status == stOk) {
            EXPECT_EQ(putCard(cards, 1, "one"), stOk);
            EXPECT_EQ(putTel(tel, 1, 1, "111"), stOk);
        }
    }
    // The environment belongs to the whole process, so a password left here would reach the
    // connections of later tests.
    unsetenv("PGPASSWORD");
}

TEST_F(PgEngine, AnAbsentOrRefusingServerIsToldAtOnceWithoutThePassword)
{
    Client a;
    // Nothing listens on the next port of the socket directory.
    const std::string absent = "postgresql:///" + db_ + "?host=" + server().directory() +
                               "&port=" + std::to_string(server().port() + 1) + "&user=postgres";
    const auto start = std::chrono::steady_clock::now();
    BCursor down(&a.db, absent.c_str(), 0, 0);
    EXPECT_EQ(down.status, stServerUnreachable);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));

    // A password comes through libpq's own means, never the path.
    std::string error;
    ASSERT_TRUE(server().addPasswordRole("ann", "right", error)) << error;
    const std::string ann = "postgresql://ann@/" + db_ + "?host=" + server().directory() +
                            "&port=" + std::to_string(server().port());
    // A path with a password in it is refused as a bad path, and the message for it must not
    // repeat that password.
    BCursor inPath(&a.db, ("postgresql://ann:wrong-s3cret@/" + db_).c_str(), 0, 0);
    EXPECT_EQ(inPath.status, stBadPath);
    EXPECT_EQ(a.engine.getErrorMessage(stBadPath).find("wrong-s3cret"), std::string::npos)
        << a.engine.getErrorMessage(stBadPath);
    // The same path is opened with the wrong password and then with the right one, so the first
    // refusal must not stick to the client.
    setenv("PGPASSWORD", "wrong-s3cret", 1);
    BCursor refused(&a.db, ann.c_str(), 0, 0);
    EXPECT_EQ(refused.status, stServerRefused);
    setenv("PGPASSWORD", "right", 1);
    BCursor admitted(&a.db, ann.c_str(), 0, 0);
    unsetenv("PGPASSWORD");
    // The role was given no rights on the tables, so the opening may still fail for another
    // reason; only the refusal at login is ruled out.
    EXPECT_NE(admitted.status, stServerRefused) << "the password is right";
}

TEST_F(PgEngine, ATransactionIsWholeOrNothing)
{
    Client a, b;
    BCursor cards(&a.db, cardsPath().c_str(), 0, 0), tel(&a.db, telPath().c_str(), 0, 0);
    BCursor reader(&b.db, cardsPath().c_str(), 0, 0);
    ASSERT_EQ(cards.status, stOk);
    ASSERT_EQ(tel.status, stOk);
    ASSERT_EQ(putCard(cards, 1, "first"), stOk);

    ASSERT_EQ(a.db.beginTransaction(), stOk);
    EXPECT_EQ(a.db.beginTransaction(), stTransactionOpen);
    ASSERT_EQ(putCard(cards, 2, "card"), stOk);
    ASSERT_EQ(putTel(tel, 1, 2, "123"), stOk);
    // In PostgreSQL a failed statement normally spoils the whole transaction. Here card 2 and its
    // TEL row must remain, as the walk below shows for the card.
    EXPECT_EQ(putCard(cards, 1, "taken"), stKeyViolation) << "a failed write takes back only itself";
    EXPECT_EQ(walk(cards), "1 2") << "the session sees its own writes at once";
    // The reader has a session of its own, so even after a refresh it sees only what is committed:
    // card 1.
    ASSERT_EQ(reader.refresh(), stOk);
    EXPECT_EQ(walk(reader), "1");
    ASSERT_EQ(a.db.rollbackTransaction(), stOk);
    EXPECT_EQ(walk(cards), "1");
    EXPECT_EQ(tel.getRecCount(), 0);
    EXPECT_EQ(a.db.commitTransaction(), stNoTransaction);

    ASSERT_EQ(a.db.beginTransaction(), stOk);
    ASSERT_EQ(putCard(cards, 3, "card"), stOk);
    // The refused insert sits between two good ones, and the commit must still bring in both card
    // 3 and its TEL row.
    EXPECT_EQ(putCard(cards, 1, "taken"), stKeyViolation);
    ASSERT_EQ(putTel(tel, 1, 3, "123"), stOk);
    ASSERT_EQ(a.db.commitTransaction(), stOk);
    EXPECT_TRUE(eventually([&] { return reader.hasChanged() == 1; }));
    ASSERT_EQ(reader.refresh(), stOk);
    EXPECT_EQ(walk(reader), "1 3");
    EXPECT_EQ(tel.getRecCount(), 1);
}

// A transaction's begin waits for another client's transaction on the same tables, and
// tells the user while it waits, as a table file's wait does; a table the session has
// closed again is not part of its transactions.
TEST_F(PgEngine, ABeginThatWaitsForAnotherClientsTransactionIsTold)
{
    // Two lengths hang on this: the begin that fails waits out the whole 1500 ms, and the one that
    // succeeds gets its turn after about 700.
    store_detail::setBusyTimeoutMs(1500);   // for the sessions opened next
    Client a, b;
    std::vector<std::string> notes;
    // Notes the start and the end of each wait as text, so the tests can compare both the order
    // and the path told.
    a.engine.setBusyObserver([&](const BusyWait& w) { notes.push_back((w.ended ? "over " : "waiting ") + w.path); });
    BCursor cards(&a.db, cardsPath().c_str(), 0, 0);
    ASSERT_EQ(cards.status, stOk);
    {
        // The inner block closes this cursor, so the client has had TEL open but no longer has it
        // when its transaction begins.
        BCursor tel(&a.db, telPath().c_str(), 0, 0);
        ASSERT_EQ(tel.status, stOk);
    }
    BCursor otherTel(&b.db, telPath().c_str(), 0, 0);
    ASSERT_EQ(otherTel.status, stOk);
    // At this point the other client has only TEL open, so its transaction does not stand in the
    // way of one on cards alone.
    ASSERT_EQ(b.db.beginTransaction(), stOk);
    EXPECT_EQ(a.db.beginTransaction(), stOk) << "TEL, closed again, is not locked";
    EXPECT_TRUE(notes.empty());
    ASSERT_EQ(a.db.rollbackTransaction(), stOk);
    ASSERT_EQ(b.db.rollbackTransaction(), stOk);

    BCursor otherCards(&b.db, cardsPath().c_str(), 0, 0);
    ASSERT_EQ(otherCards.status, stOk);
    ASSERT_EQ(b.db.beginTransaction(), stOk);
    const std::string shown = "waiting " + cardsPath();
    // The other transaction is ended by this same thread only later, so the wait is sure to run
    // out. The user is told of its end as well, though it failed.
    EXPECT_EQ(a.db.beginTransaction(), stFileBusy) << "the other's transaction outlasted the wait";
    EXPECT_EQ(notes, (std::vector<std::string>{shown, "over " + cardsPath()}));

    notes.clear();
    // The commit must come from another thread, since this one is blocked in the begin below.
    std::thread ender([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        (void)b.db.commitTransaction();
    });
    EXPECT_EQ(a.db.beginTransaction(), stOk);
    // The helper uses the other client, so it must be done before that client is used again or
    // destroyed.
    ender.join();
    EXPECT_EQ(notes, (std::vector<std::string>{shown, "over " + cardsPath()}));
    ASSERT_EQ(a.db.commitTransaction(), stOk);
    // The timeout outlives the test, so it is set to 5000 for the sessions of later tests.
    store_detail::setBusyTimeoutMs(5000);
}

TEST_F(PgEngine, ALostConnectionIsToldOnceAndTheNextCallReconnects)
{
    Client a, b;
    BCursor cur(&a.db, cardsPath().c_str(), 0, 0), other(&b.db, cardsPath().c_str(), 0, 0);
    ASSERT_EQ(cur.status, stOk);
    ASSERT_EQ(putCard(cur, 1, "one"), stOk);
    ASSERT_EQ(findCard(cur, 1), stOk);
    // Held when the connection is cut and never unlocked; the other client's lock on card 1
    // further down shows that it went with the session.
    ASSERT_GT(cur.lockRecord(), 0);
    EXPECT_TRUE(eventually([&] { return other.hasChanged() == 1; }));

    // The server ends every session of this database but the test's own.
    auto cutOff = [&] {
        sql("SELECT pg_terminate_backend(pid, 2000) FROM pg_stat_activity WHERE datname = current_database() AND "
            "pid <> pg_backend_pid();");
    };
    cutOff();
    EXPECT_EQ(putCard(cur, 2, "two"), stConnectionLost);
    // Told once; then the same command reconnects, and nothing was half written.
    ASSERT_EQ(putCard(cur, 2, "two"), stOk);
    EXPECT_EQ(toldLoss(other), stConnectionLost);
    EXPECT_EQ(walk(other), "1 2") << "the other session reconnects at its next call";
    ASSERT_EQ(findCard(other, 1), stOk);
    const int h = other.lockRecord();
    EXPECT_GT(h, 0) << "the lock went with the lost session";

    // A tick on a lost connection: told (the socket shows it at once or at the next
    // look), then reconnected and read as changed, since a notice may have been missed.
    EXPECT_EQ(cur.hasChanged(), 1) << "reconnected above";
    ASSERT_EQ(cur.refresh(), stOk);
    EXPECT_EQ(cur.hasChanged(), 0);
    cutOff();
    // hasChanged gives 0 both for no change and for a loss, so the status has to be read with it.
    EXPECT_TRUE(eventually([&] { return cur.hasChanged() == 0 && cur.status == stConnectionLost; }));
    EXPECT_EQ(cur.hasChanged(), 1);
    EXPECT_EQ(cur.status, stOk);

    // Inside a transaction the loss takes the transaction with it.
    ASSERT_EQ(a.db.beginTransaction(), stOk);
    ASSERT_EQ(putCard(cur, 3, "three"), stOk);
    cutOff();
    EXPECT_EQ(putCard(cur, 4, "four"), stConnectionLost);
    // The next write must not quietly reconnect, or card 5 would be stored alone without the rest
    // of its transaction. The client stays refused until the commit has told it that the
    // transaction is lost.
    EXPECT_EQ(putCard(cur, 5, "five"), stTransactionLost);
    EXPECT_EQ(a.db.commitTransaction(), stTransactionLost);
    EXPECT_EQ(toldLoss(other), stConnectionLost);
    // Card 3 was accepted before the cut but never committed, and 4 and 5 were refused, so both
    // sessions see only the first two cards.
    EXPECT_EQ(walk(other), "1 2");
    EXPECT_EQ(walk(cur), "1 2");
}

// The server stopped by its administrator and started again, as a real restart: every
// session meets the loss once, writes nothing of what met it, and carries on.
TEST_F(PgEngine, ARestartedServerIsToldOnceAndEverySessionCarriesOn)
{
    Client a;
    BCursor cards(&a.db, cardsPath().c_str(), 0, 0), tel(&a.db, telPath().c_str(), 0, 0);
    ASSERT_EQ(cards.status, stOk);
    ASSERT_EQ(tel.status, stOk);
    ASSERT_EQ(putCard(cards, 1, "one"), stOk);
    Peer peer(cardsPath());
    ASSERT_EQ(peer.lockCard(1), 0);
    std::string error;
    // Whatever fails below, the next test finds the server up.
    struct Up {
        // A failed ASSERT returns from the test at once, but the destructor still runs, so the
        // server is brought back on that way out too.
        ~Up()
        {
            std::string ignored;
            (void)server().startAgain(ignored);
        }
    } up;

    ASSERT_TRUE(server().restart(error)) << error;
    EXPECT_EQ(putCard(cards, 2, "two"), stConnectionLost);
    ASSERT_EQ(putCard(cards, 2, "two"), stOk);
    EXPECT_EQ(cards.hasChanged(), 1) << "a notice may have been missed while it was away";
    ASSERT_EQ(cards.refresh(), stOk);
    EXPECT_EQ(cards.hasChanged(), 0);
    // The peer has its own session and so meets the loss by itself, whatever this process has
    // already been told.
    EXPECT_EQ(peer.insertCard(3, "three"), stConnectionLost);
    ASSERT_EQ(peer.insertCard(3, "three"), stOk);
    // The reconnected session must be listening again, or the peer's insert would bring no notice.
    EXPECT_TRUE(eventually([&] { return cards.hasChanged() == 1; })) << "listening again after the restart";
    ASSERT_EQ(cards.refresh(), stOk);
    EXPECT_EQ(walk(cards), "1 2 3");
    ASSERT_EQ(findCard(cards, 1), stOk);
    const int h = cards.lockRecord();
    EXPECT_GT(h, 0) << "the peer's lock went with its session";
    EXPECT_EQ(cards.unlockRecord(h), stOk);

    // While it is down: the loss, then that no server answers; a tick tells the same
    // without waiting for it. Once it is back, the next command reconnects.
    ASSERT_TRUE(server().shutDown(error)) << error;
    EXPECT_EQ(putCard(cards, 5, "five"), stConnectionLost);
    // The first call only finds the old session gone; this one tries to connect and learns that no
    // server answers. Neither stores card 5, so the insert after the start meets no duplicate key.
    EXPECT_EQ(putCard(cards, 5, "five"), stServerUnreachable);
    EXPECT_EQ(cards.hasChanged(), 0);
    EXPECT_EQ(cards.status, stServerUnreachable);
    ASSERT_TRUE(server().startAgain(error)) << error;
    ASSERT_EQ(putCard(cards, 5, "five"), stOk);
    EXPECT_EQ(cards.hasChanged(), 1);
    EXPECT_EQ(cards.status, stOk);

    // Inside a transaction the restart takes all of it back, and the next goes in whole.
    ASSERT_EQ(a.db.beginTransaction(), stOk);
    ASSERT_EQ(putCard(cards, 6, "six"), stOk);
    ASSERT_EQ(putTel(tel, 1, 6, "111"), stOk);
    ASSERT_TRUE(server().restart(error)) << error;
    EXPECT_EQ(putTel(tel, 2, 6, "222"), stConnectionLost);
    // Both cursors share the client's transaction, so a loss met through TEL also stops the next
    // write to cards.
    EXPECT_EQ(putCard(cards, 7, "seven"), stTransactionLost);
    EXPECT_EQ(a.db.commitTransaction(), stTransactionLost);
    // A new client has no session or rows from before the restart, so it shows what the server
    // really kept: neither card 6 nor its TEL row.
    Client fresh;
    BCursor seen(&fresh.db, cardsPath().c_str(), 0, 0), seenTel(&fresh.db, telPath().c_str(), 0, 0);
    EXPECT_EQ(walk(seen), "1 2 3 5");
    EXPECT_EQ(seenTel.getRecCount(), 0);
    // The failed commit ended the lost transaction, so the same client can begin again and store
    // the same keys.
    ASSERT_EQ(a.db.beginTransaction(), stOk);
    ASSERT_EQ(putCard(cards, 6, "six"), stOk);
    ASSERT_EQ(putTel(tel, 1, 6, "111"), stOk);
    ASSERT_EQ(a.db.commitTransaction(), stOk);
    ASSERT_EQ(seen.refresh(), stOk);
    EXPECT_EQ(walk(seen), "1 2 3 5 6");
    EXPECT_EQ(walk(tel, 2), "1/6");
}

TEST_F(PgEngine, TheTableFileMakerMakesServerTablesAndRefusesExistingOnes)
{
    const std::string office = cardsPath() + "&table=office";
    ASSERT_EQ(schema::createTableFile(office, schema::Table::cards), stOk);
    EXPECT_EQ(schema::createTableFile(office, schema::Table::cards), stTableExists);
    // The false makes the TEL table without its index by card, which is why opening it with index
    // 1 is refused below.
    ASSERT_EQ(schema::createTableFile(telTablePath(office), schema::Table::tel, false), stOk);
    EXPECT_EQ(schema::createTableFile(cardsPath() + "&table=odd_tel", schema::Table::cards), stBadPath)
        << "the name would make it a TEL table";
    Client a;
    BCursor cards(&a.db, office.c_str(), 0, 0);
    EXPECT_EQ(cards.status, stOk);
    BCursor byCard(&a.db, telTablePath(office).c_str(), 1, 0);
    EXPECT_EQ(byCard.status, stNoSuchIndex);
    bool added = false;
    // `added` tells whether this call made the index. A second call succeeds too but reports
    // false, so it can be repeated without harm.
    ASSERT_EQ(schema::addCardIndex(telTablePath(office), added), stOk);
    EXPECT_TRUE(added);
    ASSERT_EQ(schema::addCardIndex(telTablePath(office), added), stOk);
    EXPECT_FALSE(added);
    BCursor indexed(&a.db, telTablePath(office).c_str(), 1, 0);
    EXPECT_EQ(indexed.status, stOk);
}
