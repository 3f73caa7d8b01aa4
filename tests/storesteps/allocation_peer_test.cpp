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

TEST(AllocationWithPeer, ANumberThePeerTookMeanwhileIsReportedAndASecondTryWritesOneCard)
{
    TableDir dir;
    dir.addCards({card(1, "Anna")});
    Peer peer(dir.cardsPath);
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

    // The peer adds a card with the next number at every step of ours, so whatever number
    // we draw is taken by the time we insert it.
    std::vector<int> codes;
    const StatusCheck racing = [&](int code) {
        if (code != 0)
            codes.push_back(code);
        else
            EXPECT_EQ(peer.insertCard(dir.cards().back().cardNo + 1, "Peer"), 0);
        return code == 0;
    };
    std::int32_t cardNo = 0;
    EXPECT_EQ(cardsteps::writeCard(cursor, cardsteps::WriteMode::add, texts, entries, s.db, dir.telPath, racing,
                                   cardNo),
              cardsteps::WriteResult::failedBeforeCard);
    EXPECT_EQ(codes, std::vector<int>{stKeyViolation});
    EXPECT_EQ(dir.telsText(), "");
    EXPECT_EQ(entries[0]->isNew, 1);

    // OK again: a fresh number, one card, its entry.
    const auto before = dir.cards();
    Reports r;
    EXPECT_EQ(cardsteps::writeCard(cursor, cardsteps::WriteMode::add, texts, entries, s.db, dir.telPath, r.check(),
                                   cardNo),
              cardsteps::WriteResult::done);
    EXPECT_TRUE(r.codes.empty());
    EXPECT_EQ(cardNo, before.back().cardNo + 1);
    EXPECT_EQ(dir.cards().size(), before.size() + 1);
    EXPECT_EQ(dir.cards().back().firstName, "Bob");
    EXPECT_EQ(dir.telsText(), "1/" + std::to_string(cardNo) + " 555-1 v  Y");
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

    // Every failure of ours was one reported key violation.
    EXPECT_EQ(r.codes, std::vector<int>(static_cast<std::size_t>(failed), stKeyViolation));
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
