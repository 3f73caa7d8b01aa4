// Writers in real second processes: one killed half way through a card, and many adding
// cards at once. Either way every card in the tables has all its entries and one default.
#include "store/cards/cardsteps.h"
#include "tests/storesteps/session.h"
#include "tests/support/peer.h"
#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

#include <future>
#include <iostream>
#include <map>
#include <sstream>

namespace {

// Every card but the first oldCards has `entries` rows, exactly one of them the
// default, whose number is the card's field 5. Returns the number of such cards.
std::size_t expectWholeCards(const TableDir& dir, std::size_t oldCards, std::size_t entries)
{
    std::map<std::int32_t, std::vector<TelRow>> byCard;
    for (const auto& t : dir.tels())
        byCard[t.cardNo].push_back(t);
    const auto cards = dir.cards();
    for (std::size_t i = oldCards; i < cards.size(); ++i) {
        const auto& rows = byCard[cards[i].cardNo];
        EXPECT_EQ(rows.size(), entries) << "card " << cards[i].cardNo;
        int defaults = 0;
        for (const auto& r : rows)
            if (r.isDefault == "Y") {
                ++defaults;
                EXPECT_EQ(r.number, cards[i].tel) << "card " << cards[i].cardNo;
            }
        EXPECT_EQ(defaults, 1) << "card " << cards[i].cardNo;
    }
    for (const auto& c : cards)
        byCard.erase(c.cardNo);
    EXPECT_TRUE(byCard.empty()) << "entries without their card";
    return cards.size() - oldCards;
}

std::string integrity(const std::string& path)
{
    std::string out;
    sqlite3Tool(path, "PRAGMA integrity_check;", &out);
    return out;
}

TEST(WholeCardWithPeer, KillingTheWriterHalfWayLeavesNothingOfTheCard)
{
    TableDir dir;
    dir.addCards({card(1, "Anna", "", "555-1")});
    dir.addTels({tel(1, 1, "555-1", "v", "", "Y")});
    const std::string cardsBefore = dir.cardsText(), telsBefore = dir.telsText();
    // After its card row, among its entries, after its last entry (the commit to come).
    for (int rows : {1, 25, 50}) {
        Peer peer(dir.cardsPath);
        ASSERT_EQ(peer.command("stopafter " + std::to_string(rows)), "0");
        ASSERT_EQ(peer.command("addcards Killed 1 49"), "paused") << rows;
        peer.kill();
        EXPECT_EQ(dir.cardsText(), cardsBefore) << "killed after row " << rows;
        EXPECT_EQ(dir.telsText(), telsBefore) << "killed after row " << rows;
        EXPECT_EQ(integrity(dir.cardsPath), "ok\n");
        EXPECT_EQ(integrity(dir.telPath), "ok\n");
    }
    Peer peer(dir.cardsPath);
    EXPECT_EQ(peer.command("addcards Whole 1 49"), "0 1");
    EXPECT_EQ(expectWholeCards(dir, 1, 49), 1u);
}

TEST(WholeCardWithPeer, EightWritersAtOnceLeaveOnlyWholeCards)
{
    TableDir dir;
    dir.addCards({card(1, "Start")});
    constexpr int writers = 8, cardsEach = 30, entriesEach = 4;
    std::vector<std::future<std::string>> replies;
    for (int w = 0; w < writers; ++w)
        replies.push_back(std::async(std::launch::async, [&dir, w] {
            Peer peer(dir.cardsPath);
            return peer.command("addcards W" + std::to_string(w) + " " + std::to_string(cardsEach) + " " +
                                std::to_string(entriesEach));
        }));
    std::size_t written = 0;
    for (auto& r : replies) {
        std::istringstream in(r.get());
        int status = -1;
        std::size_t n = 0;
        in >> status >> n;
        // A writer that waited past the busy timeout was told so and wrote nothing of that card.
        EXPECT_TRUE(status == stOk || status == stFileBusy) << statusText(status);
        if (status != stOk)
            std::cout << "a writer met " << statusText(status) << "; it wrote " << n << " cards\n";
        written += n;
    }
    EXPECT_EQ(expectWholeCards(dir, 1, entriesEach), written);
    EXPECT_GT(written, 0u);
}

}  // namespace
