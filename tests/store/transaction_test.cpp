// A session's transaction: its writes to both tables go in whole at the commit or not at
// all, its cursors never show what was taken back, and another writer is waited for once,
// at the begin.
#include "tests/store/storetest.h"
#include "store/engine/sqlite/session.h"
#include "tests/store/fulldisk.h"
#include "tests/support/filelocker.h"

#include <gtest/gtest.h>

namespace {

Retcode putCard(BCursor& cur, std::int32_t cardNo, const std::string& firstName)
{
    BRecord rec(&cur);
    if (const Retcode r = firstFailure({rec.putField(1, cardNo), rec.putField(2, firstName)}); r != stOk)
        return r;
    return cur.insertRec(&rec);
}

Retcode putTel(BCursor& cur, std::int16_t entryNo, std::int32_t cardNo, const std::string& number)
{
    BRecord rec(&cur);
    if (const Retcode r = firstFailure({rec.putField(1, static_cast<int>(entryNo)), rec.putField(2, cardNo),
                                        rec.putField(3, number), rec.putField(4, "v"), rec.putField(6, "Y")});
        r != stOk)
        return r;
    return cur.appendRec(&rec);
}

std::string walk(BCursor& cur)
{
    std::string out;
    if (cur.gotoBegin() != stOk)
        return "begin failed";
    while (cur.gotoNext() == stOk)
        out += (out.empty() ? "" : " ") + currentKey(cur);
    return out;
}

class Transaction : public EngineTest {
protected:
    void SetUp() override { t.addCards(cardsNumbered({10, 20})); }
};
INSTANTIATE_ON_ENGINES(Transaction);

// Waits and failures that only files have.
class TransactionOnFiles : public ::testing::Test {
protected:
    void SetUp() override { t.addCards(cardsNumbered({10, 20})); }
    void TearDown() override { store_detail::setBusyTimeoutMs(5000); }
    TableDir t;
};

TEST_P(Transaction, CommitWritesBothTablesAtOnceAndRollbackTakesEverythingBack)
{
    StoreSession s;
    BCursor cards(&s.db, t.cardsPath.c_str(), 0, 0), reader(&s.db, t.cardsPath.c_str(), 0, 0);
    BCursor tel(&s.db, t.telPath.c_str(), 0, 0);
    EXPECT_EQ(reader.getRecCount(), 2);
    EXPECT_EQ(walk(reader), "10 20");   // page and count held

    // Taken back: an insert on each table, an update and a delete.
    ASSERT_EQ(s.db.beginTransaction(), stOk);
    EXPECT_TRUE(s.db.inTransaction());
    ASSERT_EQ(putCard(cards, 30, "New"), stOk);
    ASSERT_EQ(putTel(tel, 1, 30, "555-1"), stOk);
    ASSERT_EQ(putCard(reader, 5, "Gone"), stOk);
    ASSERT_EQ(reader.deleteRec(), stOk);
    BRecord key(&cards);
    ASSERT_EQ(key.putField(1, 10), stOk);
    ASSERT_EQ(cards.searchIndex(&key, searchFirst, 1), stOk);
    ASSERT_EQ(cards.getRecord(), stOk);
    ASSERT_EQ(cards.ownRecord->putField(3, "Changed"), stOk);
    ASSERT_EQ(cards.updateRec(cards.ownRecord), stOk);
    EXPECT_EQ(walk(reader), "10 20 30") << "the session sees its own writes at once";
    EXPECT_EQ(reader.getRecCount(), 3);
    EXPECT_EQ(t.cardsText(), "10 F10 S10 | 20 F20 S20") << "another user sees nothing yet";
    EXPECT_EQ(t.telsText(), "");

    ASSERT_EQ(putCard(cards, 40, "Last"), stOk);   // the cursor stands on a row about to go
    ASSERT_EQ(s.db.rollbackTransaction(), stOk);
    EXPECT_FALSE(s.db.inTransaction());
    EXPECT_EQ(reader.getRecCount(), 2);
    EXPECT_EQ(walk(reader), "10 20");
    EXPECT_EQ(currentKey(cards), std::to_string(stRecordDeleted));
    EXPECT_EQ(cards.gotoPrev(), stOk);
    EXPECT_EQ(currentKey(cards), "20");
    EXPECT_EQ(t.cardsText(), "10 F10 S10 | 20 F20 S20");
    EXPECT_EQ(t.telsText(), "");
    EXPECT_EQ(reader.hasChanged(), 0);

    // Committed: all of it, and the session's cursors go on as before.
    ASSERT_EQ(s.db.beginTransaction(), stOk);
    ASSERT_EQ(putCard(cards, 30, "New"), stOk);
    ASSERT_EQ(putTel(tel, 1, 30, "555-1"), stOk);
    ASSERT_EQ(putTel(tel, 2, 30, "555-2"), stOk);
    ASSERT_EQ(s.db.commitTransaction(), stOk);
    EXPECT_EQ(t.cardsText(), "10 F10 S10 | 20 F20 S20 | 30 New ");
    EXPECT_EQ(t.telsText(), "1/30 555-1 v  Y | 2/30 555-2 v  Y");
    EXPECT_EQ(walk(reader), "10 20 30");
    EXPECT_EQ(reader.hasChanged(), 0) << "the session's own commit is no other user's change";

    // Without a transaction every write is its own again.
    ASSERT_EQ(putCard(cards, 50, "Alone"), stOk);
    EXPECT_EQ(t.cards().size(), 4u);
}

TEST_P(Transaction, AFailedWriteInsideTakesBackOnlyItself)
{
    StoreSession s;
    BCursor cards(&s.db, t.cardsPath.c_str(), 0, 0);
    ASSERT_EQ(s.db.beginTransaction(), stOk);
    ASSERT_EQ(putCard(cards, 30, "Kept"), stOk);
    EXPECT_EQ(putCard(cards, 10, "Taken"), stKeyViolation);
    ASSERT_EQ(putCard(cards, 31, "Kept too"), stOk);
    EXPECT_EQ(t.cardsText(), "10 F10 S10 | 20 F20 S20") << "the failure committed nothing";
    ASSERT_EQ(s.db.commitTransaction(), stOk);
    EXPECT_EQ(t.cardsText(), "10 F10 S10 | 20 F20 S20 | 30 Kept  | 31 Kept too ");
}

TEST_P(Transaction, MisuseIsRefusedAndLeavesTheTransactionAsItWas)
{
    StoreSession s;
    BCursor cards(&s.db, t.cardsPath.c_str(), 0, 0);
    EXPECT_EQ(s.db.commitTransaction(), stNoTransaction);
    EXPECT_EQ(s.db.rollbackTransaction(), stNoTransaction);
    EXPECT_EQ(s.db.status, stNoTransaction);

    ASSERT_EQ(s.db.beginTransaction(), stOk);
    EXPECT_EQ(s.db.beginTransaction(), stTransactionOpen);
    // A table file not yet open cannot join; one open already can be opened again.
    BCursor tel(&s.db, t.telPath.c_str(), 0, 0);
    EXPECT_EQ(tel.status, stTransactionOpen);
    BCursor again(&s.db, t.cardsPath.c_str(), 0, 0);
    EXPECT_EQ(again.status, stOk);
    ASSERT_EQ(putCard(again, 30, "Inside"), stOk);
    ASSERT_EQ(again.close(), stOk);
    ASSERT_EQ(s.db.commitTransaction(), stOk);
    EXPECT_EQ(t.cards().size(), 3u);

    // A file whose last cursor closed inside is let go at the end, and opens again.
    {
        BCursor tel2(&s.db, t.telPath.c_str(), 0, 0);
        ASSERT_EQ(tel2.status, stOk);
        ASSERT_EQ(s.db.beginTransaction(), stOk);
    }
    ASSERT_EQ(s.db.rollbackTransaction(), stOk);
    BCursor tel3(&s.db, t.telPath.c_str(), 0, 0);
    EXPECT_EQ(tel3.status, stOk);
    EXPECT_EQ(putTel(tel3, 1, 10, "555"), stOk);

    // Closing the session with a transaction open takes it back.
    {
        StoreSession other;
        BCursor c(&other.db, t.cardsPath.c_str(), 0, 0);
        ASSERT_EQ(other.db.beginTransaction(), stOk);
        ASSERT_EQ(putCard(c, 99, "Never"), stOk);
    }
    EXPECT_EQ(t.cards().size(), 3u);
}

// The wait for another writer happens once, at the begin: a file still held after the
// busy timeout stops the transaction before anything is written; one let go in time is
// waited for. Holding the transaction, the session keeps every other writer out of both.
TEST_F(TransactionOnFiles, TheBeginWaitsForAnotherWriterOfEitherFile)
{
    store_detail::setBusyTimeoutMs(200);
    StoreSession s;
    BCursor cards(&s.db, t.cardsPath.c_str(), 0, 0);
    BCursor tel(&s.db, t.telPath.c_str(), 0, 0);
    {
        FileLocker other(t.telPath, FileLocker::Hold::write);
        ASSERT_TRUE(other.start());
        EXPECT_EQ(s.db.beginTransaction(), stFileBusy);
        EXPECT_FALSE(s.db.inTransaction());
        EXPECT_EQ(walk(cards), "10 20") << "reading goes on";
    }
    {
        FileLocker other(t.cardsPath, FileLocker::Hold::write);
        ASSERT_TRUE(other.startFor(50));
        ASSERT_EQ(s.db.beginTransaction(), stOk);
    }
    ASSERT_EQ(putCard(cards, 30, "Mine"), stOk);
    std::string out;
    EXPECT_NE(sqlite3Tool(t.telPath, ".timeout 100\nINSERT INTO TEL (EntryNo, CardNo) VALUES (1, 1);", &out), 0);
    EXPECT_NE(sqlite3Tool(t.cardsPath, ".timeout 100\nDELETE FROM CARDS;", &out), 0);
    ASSERT_EQ(putTel(tel, 1, 30, "555"), stOk);
    ASSERT_EQ(s.db.commitTransaction(), stOk);
    EXPECT_EQ(t.cardsText(), "10 F10 S10 | 20 F20 S20 | 30 Mine ");
    EXPECT_EQ(t.telsText(), "1/30 555 v  Y");
}

// A commit that cannot be written (here the process's file size limit: a full disk to
// the user) rolls back: the tables stay as they were, whole.
TEST_F(TransactionOnFiles, ACommitThatFailsWritesNothing)
{
    const std::vector<int> reply = onAFullDisk([&] {
        StoreSession s;
        BCursor cur(&s.db, t.cardsPath.c_str(), 0, 0);
        BRecord rec(&cur);
        Retcode written = s.db.beginTransaction();
        for (std::int32_t no = 100; written == stOk && no < 1100; ++no) {
            written = firstFailure({rec.clear(), rec.putField(1, no), rec.putField(11, std::string(200, 'n'))});
            if (written == stOk)
                written = cur.insertRec(&rec);
        }
        const Retcode committed = written == stOk ? s.db.commitTransaction() : s.db.rollbackTransaction();
        return std::vector<int>{written, committed, cur.getRecCount()};
    });
    ASSERT_EQ(reply.size(), 3u);
    EXPECT_EQ(reply[0], stOk) << statusText(reply[0]);
    EXPECT_EQ(reply[1], stDiskFull) << statusText(reply[1]);
    EXPECT_EQ(reply[2], 2) << "the session's own cursor shows nothing of it either";
    std::string out;
    ASSERT_EQ(sqlite3Tool(t.cardsPath, "PRAGMA integrity_check; SELECT count(*) FROM CARDS;", &out), 0);
    EXPECT_EQ(out, "ok\n2\n");
}

}  // namespace
