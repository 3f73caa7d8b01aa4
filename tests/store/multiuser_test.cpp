// Other users in real second processes: record locks, commits seen, writers at once.
#include "store/engine/recordlocks.h"
#include "tests/store/storetest.h"
#include "tests/support/filelocker.h"
#include "tests/support/peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include <sys/stat.h>

namespace {

class MultiUser : public EngineTest {};
INSTANTIATE_ON_ENGINES(MultiUser);

// Puts the cursor on the card and tells whether it was found. After a failed search the cursor
// stays where it was, so callers assert the result before they lock or write.
bool onCard(BCursor& cur, std::int32_t cardNo)
{
    BRecord key(&cur);
    EXPECT_EQ(key.putField(1, cardNo), stOk);
    return cur.searchIndex(&key, searchFirst, 1) == stOk;
}

// seesChange for the peer's cursor.
bool peerSeesChange(Peer& peer)
{
    // A commit may take a moment to show, so the peer is asked again for up to two seconds. The
    // steady clock keeps the limit right when the system time is changed.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (peer.command("haschanged") != "1")
        if (std::chrono::steady_clock::now() > until)
            return false;
    return true;
}

TEST_P(MultiUser, LockHeldByAnotherProcessIsRefusedAndGoesWithIt)
{
    t.addCards(cardsNumbered({10, 20}));
    const std::string before = t.cardsText();
    Peer peer(t.cardsPath);
    ASSERT_EQ(peer.lockCard(20), 0);

    StoreSession s;
    BCursor cur(&s.db, t.cardsPath.c_str(), 0, 0);
    ASSERT_TRUE(onCard(cur, 20));
    EXPECT_EQ(cur.lockRecord(), 0);
    EXPECT_EQ(cur.status, stRecordLocked);
    // The lock stops writing, not reading: the row can still be fetched and its buffer edited.
    EXPECT_EQ(cur.getRecord(), stOk);
    EXPECT_EQ(cur.ownRecord->putField(2, "Mine"), stOk);
    EXPECT_EQ(cur.updateRec(cur.ownRecord), stRecordLocked);
    EXPECT_EQ(cur.deleteRec(), stRecordLocked);
    EXPECT_EQ(t.cardsText(), before);

    // Another row is free; the peer's lock on 20 does not cover it.
    ASSERT_TRUE(onCard(cur, 10));
    const int h10 = cur.lockRecord();
    EXPECT_GT(h10, 0);
    EXPECT_EQ(cur.unlockRecord(h10), stOk);
    // A handle is good for one unlock; using it again is reported.
    EXPECT_EQ(cur.unlockRecord(h10), stNoSuchLock);

    // The server lets a dead session's locks go a moment after its socket closes.
    peer.kill();
    ASSERT_TRUE(onCard(cur, 20));
    int h = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Tries again only while the refusal is stRecordLocked. Another failure ends the loop at once
    // and shows in the status check below.
    while ((h = cur.lockRecord()) == 0 && cur.status == stRecordLocked && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(cur.status, stOk);
    EXPECT_GT(h, 0);
    EXPECT_EQ(cur.updateRec(cur.ownRecord), stOk) << "the session's own lock does not stop its writes";
    EXPECT_EQ(cur.unlockRecord(h), stOk);
}

TEST_P(MultiUser, RowLockedHereStopsTheOtherProcessesWrites)
{
    t.addCards(cardsNumbered({10, 20}));
    StoreSession s;
    BCursor cur(&s.db, t.cardsPath.c_str(), 0, 0), other(&s.db, t.cardsPath.c_str(), 0, 0);
    ASSERT_TRUE(onCard(cur, 20));
    const int h = cur.lockRecord();
    ASSERT_GT(h, 0);
    // The session's locks are its own: another cursor of it may lock the row as well.
    ASSERT_TRUE(onCard(other, 20));
    // Both cursors belong to one session, so the second lock is granted, with a handle of its own.
    const int h2 = other.lockRecord();
    EXPECT_GT(h2, 0);
    EXPECT_NE(h, h2);

    Peer peer(t.cardsPath);
    EXPECT_EQ(peer.lockCard(20), stRecordLocked);
    EXPECT_EQ(peer.updateCard(20, 3, "Theirs"), stRecordLocked);
    EXPECT_EQ(peer.deleteCard(20), stRecordLocked);
    // The refusals above are for row 20 alone; the write to row 10 goes through and is the one
    // change in the text below.
    EXPECT_EQ(peer.updateCard(10, 3, "Theirs"), 0);
    EXPECT_EQ(t.cardsText(), "10 F10 Theirs | 20 F20 S20");

    EXPECT_EQ(cur.unlockRecord(h), stOk);
    // The row stays closed to others until the session has given back both of its locks.
    EXPECT_EQ(peer.lockCard(20), stRecordLocked) << "the other cursor still holds it";
    EXPECT_EQ(other.unlockRecord(h2), stOk);
    EXPECT_EQ(peer.lockCard(20), 0);
    EXPECT_EQ(peer.unlockCard(20), 0);
    EXPECT_EQ(peer.deleteCard(20), 0);
}

TEST_P(MultiUser, HasChangedSeesTheOtherProcessesCommitsOnly)
{
    t.addCards(cardsNumbered({10}));
    StoreSession s;
    BCursor cur(&s.db, t.cardsPath.c_str(), 0, 0);
    Peer peer(t.cardsPath);
    // Checked with the peer already open, so that a later 1 can come only from its commit.
    EXPECT_EQ(cur.hasChanged(), 0);
    EXPECT_EQ(cur.getRecCount(), 1);
    EXPECT_EQ(peer.insertCard(11, "Peer"), 0);
    EXPECT_TRUE(seesChange(cur));
    EXPECT_EQ(cur.getRecCount(), 1) << "not seen before refresh";
    EXPECT_EQ(cur.refresh(), stOk);
    EXPECT_EQ(cur.hasChanged(), 0);
    EXPECT_EQ(cur.getRecCount(), 2);

    BRecord rec(&cur);
    EXPECT_EQ(rec.putField(1, 12), stOk);
    ASSERT_EQ(cur.insertRec(&rec), stOk);
    // The same commit is no change to the session that made it, but it is one to the peer.
    EXPECT_EQ(cur.hasChanged(), 0);
    EXPECT_TRUE(peerSeesChange(peer));
    EXPECT_EQ(peer.command("refresh"), "0");
    // Card 10 from the start, 11 from the peer and 12 from this session.
    EXPECT_EQ(peer.command("count"), "3");
}

TEST_P(MultiUser, SeveralWritersAtOnceNeverFailBusy)
{
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < 4; ++i)
        peers.push_back(std::make_unique<Peer>(t.cardsPath));
    // Sized before the threads start, so each one writes its own element and the vector does not
    // move under them.
    std::vector<std::string> replies(peers.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < peers.size(); ++i)
        threads.emplace_back([&, i] {
            // i is captured by value because the loop goes on counting while the thread runs. The
            // starting numbers 100000, 200000, 300000 and 400000 keep the writers' cards apart.
            replies[i] = peers[i]->command("stress " + std::to_string(100000 * (i + 1)) + " 1000");
        });
    // This session reads while they write.
    StoreSession s;
    BCursor cur(&s.db, t.cardsPath.c_str(), 0, 0);
    int reads = 0;
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(cur.refresh(), stOk);
        EXPECT_EQ(cur.getRecCount() >= 0 && cur.status == stOk, true) << statusText(cur.status);
        EXPECT_EQ(cur.gotoBegin(), stOk);
        while (cur.gotoNext() == stOk && reads < 100000)
            ++reads;
        // In the first rounds no writer may have committed yet, so an empty table is as good an
        // end as the end of the rows.
        EXPECT_TRUE(cur.status == stEndOfTable || cur.status == stTableEmpty) << statusText(cur.status);
    }
    // The replies may be read only after the join, when the threads have finished writing them.
    for (auto& th : threads)
        th.join();
    int total = 0;
    for (const auto& r : replies) {
        // A reply is the status, a space and a number of rows: "0 57" means 57 went in without an
        // error. Skipping two characters leaves the number.
        EXPECT_EQ(r.substr(0, 2), "0 ") << r;
        total += std::atoi(r.c_str() + 2);
    }
    // How many each gets in within its second depends on the disk and the load (a commit
    // waits for its fsync); that each got in, and none was refused, is the point.
    for (const auto& r : replies)
        EXPECT_GE(std::atoi(r.c_str() + 2), 1) << r;
    // The table started empty, so it must hold exactly the rows that the writers reported.
    EXPECT_EQ(static_cast<int>(t.cards().size()), total);
}

}  // namespace

namespace {

bool onTel(BCursor& cur, std::int16_t entryNo, std::int32_t cardNo)
{
    BRecord key(&cur);
    EXPECT_EQ(key.putField(1, entryNo), stOk);
    EXPECT_EQ(key.putField(2, cardNo), stOk);
    return cur.searchIndex(&key, searchFirst, 2) == stOk;
}

TEST_P(MultiUser, SessionsOfOneProcessLockTelRowsByBothKeyFields)
{
    // The second row shares the entry with the first, the third shares the card. Locking 1/7 must
    // close neither of them, which a lock on a single key field would do.
    std::vector<TelRow> rows(3);
    rows[0].entryNo = 1, rows[0].cardNo = 7, rows[0].number = "a";
    rows[1].entryNo = 1, rows[1].cardNo = 9, rows[1].number = "b";
    rows[2].entryNo = 2, rows[2].cardNo = 7, rows[2].number = "c";
    t.addTels(rows);
    // Two sessions exclude each other even inside one process, unlike two cursors of the same
    // session.
    StoreSession one, two;
    BCursor a(&one.db, t.telPath.c_str(), 0, 0), b(&two.db, t.telPath.c_str(), 0, 0);
    ASSERT_TRUE(onTel(a, 1, 7));
    ASSERT_GT(a.lockRecord(), 0);
    ASSERT_TRUE(onTel(b, 1, 7));
    EXPECT_EQ(b.lockRecord(), 0);
    EXPECT_EQ(b.status, stRecordLocked);
    for (auto [entry, card] : {std::pair<std::int16_t, std::int32_t>{1, 9}, {2, 7}}) {
        ASSERT_TRUE(onTel(b, entry, card));
        EXPECT_GT(b.lockRecord(), 0) << entry << "/" << card;
    }
    EXPECT_EQ(a.close(), stOk);   // closing the cursor gives its locks up
    ASSERT_TRUE(onTel(b, 1, 7));
    EXPECT_GT(b.lockRecord(), 0);
}

TEST(MultiUserOnFiles, UnusableLockFileIsReportedAndNothingIsWritten)
{
    TableDir t;
    t.addCards(cardsNumbered({10}));
    // A directory of that name cannot be opened for writing as a file, so taking a lock is bound
    // to fail.
    std::filesystem::create_directory(t.cardsPath + ".lck");   // where the lock file belongs
    StoreSession s;
    BCursor cur(&s.db, t.cardsPath.c_str(), 0, 0);
    ASSERT_TRUE(onCard(cur, 10));
    EXPECT_EQ(cur.lockRecord(), 0);
    EXPECT_EQ(cur.status, stLockFileError);
    EXPECT_EQ(cur.getRecord(), stOk);
    EXPECT_EQ(cur.ownRecord->putField(2, "Changed"), stOk);
    // Without a usable lock file nobody can tell whether the row is locked elsewhere, so writes
    // are refused while reading goes on.
    EXPECT_EQ(cur.updateRec(cur.ownRecord), stLockFileError);
    EXPECT_EQ(cur.deleteRec(), stLockFileError);
    EXPECT_EQ(t.cardsText(), "10 F10 S10");
}

TEST(MultiUserOnFiles, NewLockFileIsWritableByWhoeverMayWriteTheTable)
{
    TableDir t;
    t.addCards(cardsNumbered({10}));
    namespace fs = std::filesystem;
    fs::permissions(t.cardsPath, fs::perms(0664));   // a table shared with the group
    // With this mask a newly created file would lose the group's write bit, 0664 becoming 0644, so
    // the check below fails unless the table's permissions are carried over.
    const mode_t oldMask = umask(022);
    StoreSession s;
    BCursor cur(&s.db, t.cardsPath.c_str(), 0, 0);
    ASSERT_TRUE(onCard(cur, 10));
    EXPECT_GT(cur.lockRecord(), 0);
    // The mask belongs to the whole process, so it is put back before the tests that follow.
    umask(oldMask);
    EXPECT_EQ(fs::status(t.cardsPath + ".lck").permissions() & fs::perms::all, fs::perms(0664));
}

// A writer that meets the file busy says so on the table's lock file for as long as it
// waits, so that a long import can leave it a way in; once through, it says so no more.
TEST(MultiUserOnFiles, AWriterWaitingForTheFileSaysSoUntilItIsThrough)
{
    TableDir t;
    t.addCards(cardsNumbered({10}));
    const auto waiting = [&] {
        bool held = true;
        EXPECT_EQ(store_detail::lockIsHeld(t.cardsPath, store_detail::waitingByte, held), stOk);
        return held;
    };
    Peer peer(t.cardsPath);
    // Shows that the mark is absent beforehand, so that finding it later means something.
    EXPECT_FALSE(waiting());
    FileLocker other(t.cardsPath, FileLocker::Hold::write);
    ASSERT_TRUE(other.start());
    int added = -1;
    std::int32_t cardNo = 0;
    // The call does not return until the file is free, so it needs its own thread while this one
    // watches for the mark. added and cardNo are read only after the join.
    std::thread write([&] { added = peer.addCard("Waiting", cardNo); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    while (!waiting() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(waiting());
    // Must come before the join, since the writer cannot finish while the file is held.
    other.release();
    write.join();
    EXPECT_EQ(added, 0);
    // One above the highest card, 10.
    EXPECT_EQ(cardNo, 11);
    EXPECT_FALSE(waiting());
}

TEST_P(MultiUser, PeerDrawsTheNextCardNumber)
{
    t.addCards(cardsNumbered({10, 20}));
    Peer peer(t.cardsPath);
    std::int32_t no = 0;
    EXPECT_EQ(peer.addCard("Nina", no), 0);
    EXPECT_EQ(no, 21);
    // Nina has no surname, so the text ends with the space that separates the two names.
    EXPECT_EQ(t.cardsText(), "10 F10 S10 | 20 F20 S20 | 21 Nina ");
}

}  // namespace
