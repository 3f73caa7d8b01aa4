// Other users in real second processes: record locks, commits seen, writers at once.
#include "tests/store/storetest.h"
#include "tests/support/peer.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

bool onCard(BCursor& cur, std::int32_t cardNo)
{
    BRecord key(&cur);
    key.putField(1, cardNo);
    return cur.searchIndex(&key, searchFirst, 1) == stOk;
}

TEST(MultiUser, LockHeldByAnotherProcessIsRefusedAndGoesWithIt)
{
    TableDir t;
    t.addCards(cardsNumbered({10, 20}));
    const std::string before = t.cardsText();
    Peer peer(t.cardsPath);
    ASSERT_EQ(peer.lockCard(20), 0);

    StoreSession s;
    BCursor cur(&s.db, t.cardsPath.c_str(), 0, 0);
    ASSERT_TRUE(onCard(cur, 20));
    EXPECT_EQ(cur.lockRecord(), 0);
    EXPECT_EQ(cur.status, stRecordLocked);
    cur.getRecord();
    cur.ownRecord->putField(2, "Mine");
    EXPECT_EQ(cur.updateRec(cur.ownRecord), stRecordLocked);
    EXPECT_EQ(cur.deleteRec(), stRecordLocked);
    EXPECT_EQ(t.cardsText(), before);

    // Another row is free; the peer's lock on 20 does not cover it.
    ASSERT_TRUE(onCard(cur, 10));
    const int h10 = cur.lockRecord();
    EXPECT_GT(h10, 0);
    EXPECT_EQ(cur.unlockRecord(h10), stOk);
    EXPECT_EQ(cur.unlockRecord(h10), stNoSuchLock);

    peer.kill();
    ASSERT_TRUE(onCard(cur, 20));
    const int h = cur.lockRecord();
    EXPECT_EQ(cur.status, stOk);
    EXPECT_GT(h, 0);
    EXPECT_EQ(cur.updateRec(cur.ownRecord), stOk) << "the session's own lock does not stop its writes";
    EXPECT_EQ(cur.unlockRecord(h), stOk);
}

TEST(MultiUser, RowLockedHereStopsTheOtherProcessesWrites)
{
    TableDir t;
    t.addCards(cardsNumbered({10, 20}));
    StoreSession s;
    BCursor cur(&s.db, t.cardsPath.c_str(), 0, 0), other(&s.db, t.cardsPath.c_str(), 0, 0);
    ASSERT_TRUE(onCard(cur, 20));
    const int h = cur.lockRecord();
    ASSERT_GT(h, 0);
    // The session's locks are its own: another cursor of it may lock the row as well.
    ASSERT_TRUE(onCard(other, 20));
    const int h2 = other.lockRecord();
    EXPECT_GT(h2, 0);
    EXPECT_NE(h, h2);

    Peer peer(t.cardsPath);
    EXPECT_EQ(peer.lockCard(20), stRecordLocked);
    EXPECT_EQ(peer.updateCard(20, 3, "Theirs"), stRecordLocked);
    EXPECT_EQ(peer.deleteCard(20), stRecordLocked);
    EXPECT_EQ(peer.updateCard(10, 3, "Theirs"), 0);
    EXPECT_EQ(t.cardsText(), "10 F10 Theirs | 20 F20 S20");

    cur.unlockRecord(h);
    EXPECT_EQ(peer.lockCard(20), stRecordLocked) << "the other cursor still holds it";
    other.unlockRecord(h2);
    EXPECT_EQ(peer.lockCard(20), 0);
    EXPECT_EQ(peer.unlockCard(20), 0);
    EXPECT_EQ(peer.deleteCard(20), 0);
}

TEST(MultiUser, HasChangedSeesTheOtherProcessesCommitsOnly)
{
    TableDir t;
    t.addCards(cardsNumbered({10}));
    StoreSession s;
    BCursor cur(&s.db, t.cardsPath.c_str(), 0, 0);
    Peer peer(t.cardsPath);
    EXPECT_EQ(cur.hasChanged(), 0);
    EXPECT_EQ(cur.getRecCount(), 1);
    EXPECT_EQ(peer.insertCard(11, "Peer"), 0);
    EXPECT_EQ(cur.hasChanged(), 1);
    EXPECT_EQ(cur.getRecCount(), 1) << "not seen before refresh";
    cur.refresh();
    EXPECT_EQ(cur.hasChanged(), 0);
    EXPECT_EQ(cur.getRecCount(), 2);

    BRecord rec(&cur);
    rec.putField(1, 12);
    ASSERT_EQ(cur.insertRec(&rec), stOk);
    EXPECT_EQ(cur.hasChanged(), 0);
    EXPECT_EQ(peer.command("haschanged"), "1");
    EXPECT_EQ(peer.command("refresh"), "0");
    EXPECT_EQ(peer.command("count"), "3");
}

TEST(MultiUser, SeveralWritersAtOnceNeverFailBusy)
{
    TableDir t;
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < 4; ++i)
        peers.push_back(std::make_unique<Peer>(t.cardsPath));
    std::vector<std::string> replies(peers.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < peers.size(); ++i)
        threads.emplace_back([&, i] {
            replies[i] = peers[i]->command("stress " + std::to_string(100000 * (i + 1)) + " 1000");
        });
    // This session reads while they write.
    StoreSession s;
    BCursor cur(&s.db, t.cardsPath.c_str(), 0, 0);
    int reads = 0;
    for (int i = 0; i < 50; ++i) {
        cur.refresh();
        EXPECT_EQ(cur.getRecCount() >= 0 && cur.status == stOk, true) << statusText(cur.status);
        cur.gotoBegin();
        while (cur.gotoNext() == stOk && reads < 100000)
            ++reads;
        EXPECT_TRUE(cur.status == stEndOfTable || cur.status == stTableEmpty) << statusText(cur.status);
    }
    for (auto& th : threads)
        th.join();
    int total = 0;
    for (const auto& r : replies) {
        EXPECT_EQ(r.substr(0, 2), "0 ") << r;
        total += std::atoi(r.c_str() + 2);
    }
    EXPECT_GT(total, 4);
    EXPECT_EQ(static_cast<int>(t.cards().size()), total);
}

}  // namespace
