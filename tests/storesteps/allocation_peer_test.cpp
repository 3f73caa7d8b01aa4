// Drawing card numbers while another process holds locks and adds cards of its own.
#include "store/cards/cardsteps.h"
#include "tests/storesteps/session.h"
#include "tests/support/peer.h"
#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <iostream>
#include <map>
#include <thread>
#include <tuple>

namespace {

using namespace std::chrono_literals;

TEST(AllocationWithPeer, WaitsWhileTheLastCardIsLockedAndSeesWhatThePeerAdded)
{
    TableDir dir;
    dir.addCards({card(1, "Anna"), card(2, "Bob"), card(3, "Carla")});
    Peer peer(dir.cardsPath);
    ASSERT_EQ(peer.lockCard(3), 0);

    auto drawn = std::async(std::launch::async, [&] {
        Session s;
        Reports r;
        BCursor cursor(&s.db, dir.cardsPath.c_str(), 0, 0);
        std::int32_t cardNo = 0;
        const bool ok = cardsteps::allocateCardNo(cursor, r.check(), cardNo);
        return std::make_tuple(ok, cardNo, r.codes);
    });
    // Still trying while the lock is held.
    EXPECT_EQ(drawn.wait_for(150ms), std::future_status::timeout);
    ASSERT_EQ(peer.insertCard(4, "Peer"), 0);
    ASSERT_EQ(peer.unlockCard(3), 0);

    const auto [ok, cardNo, codes] = drawn.get();
    EXPECT_TRUE(ok);
    EXPECT_EQ(cardNo, 5);
    EXPECT_TRUE(codes.empty());
}

TEST(AllocationWithPeer, ALockNeverReleasedIsReportedOnceAsRecordLocked)
{
    TableDir dir;
    dir.addCards({card(1, "Anna"), card(2, "Bob")});
    Peer peer(dir.cardsPath);
    ASSERT_EQ(peer.lockCard(2), 0);

    Session s;
    Reports r;
    BCursor cursor(&s.db, dir.cardsPath.c_str(), 0, 0);
    std::int32_t cardNo = -7;
    EXPECT_FALSE(cardsteps::allocateCardNo(cursor, r.check(), cardNo));
    EXPECT_EQ(r.codes, std::vector<int>{stRecordLocked});
    EXPECT_EQ(cardNo, -7);

    // Our own allocation left no lock behind, and once the peer lets go it works.
    ASSERT_EQ(peer.unlockCard(2), 0);
    EXPECT_TRUE(cardsteps::allocateCardNo(cursor, r.check(), cardNo));
    EXPECT_EQ(cardNo, 3);
    EXPECT_EQ(peer.lockCard(2), 0);
}

// Another process writing TEL between our card row and its entries would take the entry
// number ours needs. It cannot: it waits for the whole card, then meets the row taken.
TEST(AllocationWithPeer, AnotherWriterWaitsForTheWholeCard)
{
    TableDir dir;
    dir.addCards({card(1, "Anna")});
    Peer peer(dir.telPath);
    Session s;
    BCursor cursor(&s.db, dir.cardsPath.c_str(), 0, 0);
    TelEntries entries;
    auto e = std::make_unique<TTelNo>();
    e->number = "555-1";
    e->isDefault = 1;
    entries.push_back(std::move(e));
    cardsteps::CardTexts texts;
    texts[0] = "Bob";
    texts[3] = "555-1";

    std::future<std::string> theirs;
    cardsteps::setWriteHook([&](cardsteps::WritePoint point) {
        if (point != cardsteps::WritePoint::cardRow)
            return;
        theirs = std::async(std::launch::async, [&] { return peer.command("insert 1 2"); });   // entry 1 of card 2
        EXPECT_EQ(theirs.wait_for(300ms), std::future_status::timeout) << "the peer wrote inside our card";
    });
    Reports r;
    std::int32_t cardNo = 0;
    EXPECT_EQ(cardsteps::writeCard(cursor, cardsteps::WriteMode::add, texts, entries, s.db, dir.telPath, r.check(),
                                   cardNo),
              cardsteps::WriteResult::done);
    cardsteps::setWriteHook(nullptr);
    EXPECT_TRUE(r.codes.empty());
    EXPECT_EQ(cardNo, 2);
    ASSERT_TRUE(theirs.valid());
    EXPECT_EQ(theirs.get(), std::to_string(stKeyViolation));
    EXPECT_EQ(dir.telsText(), "1/2 555-1 v  Y");
}

TEST(AllocationWithPeer, TwoProcessesAddingAtOnceNeverShareANumberAndLoseNoCollision)
{
    TableDir dir;
    dir.addCards({card(1, "Start")});
    constexpr int rounds = 40;

    auto peerSide = std::async(std::launch::async, [&] {
        Peer peer(dir.cardsPath);
        std::vector<std::int32_t> added;
        int refused = 0;
        for (int i = 0; i < rounds; ++i) {
            std::int32_t cardNo = 0;
            const int status = peer.addCard("Peer", cardNo);
            if (status == 0)
                added.push_back(cardNo);
            else
                ++refused;
        }
        return std::make_pair(added, refused);
    });

    Session s;
    Reports r;
    BCursor cursor(&s.db, dir.cardsPath.c_str(), 0, 0);
    std::vector<std::int32_t> ours;
    int failed = 0;
    for (int i = 0; i < rounds; ++i) {
        TelEntries entries;
        cardsteps::CardTexts texts;
        texts[0] = "Ours";
        std::int32_t cardNo = 0;
        const auto result = cardsteps::writeCard(cursor, cardsteps::WriteMode::add, texts, entries, s.db,
                                                 dir.telPath, r.check(), cardNo);
        if (result == cardsteps::WriteResult::done)
            ours.push_back(cardNo);
        else
            ++failed;
    }
    const auto [theirs, refused] = peerSide.get();

    // Ours draw their numbers under the write lock: the peer's, drawn without it, may
    // meet a number of ours taken, never the other way round.
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(r.codes.empty());
    // Every card reported as added is there under its own name; nothing else is.
    const auto cards = dir.cards();
    EXPECT_EQ(cards.size(), 1 + ours.size() + theirs.size());
    std::map<std::int32_t, std::string> byNumber;
    for (const auto& c : cards)
        byNumber[c.cardNo] = c.firstName;
    for (auto n : ours)
        EXPECT_EQ(byNumber[n], "Ours") << n;
    for (auto n : theirs)
        EXPECT_EQ(byNumber[n], "Peer") << n;
    std::cout << "collisions: ours " << failed << ", peer's " << refused << "\n";
}

}  // namespace
