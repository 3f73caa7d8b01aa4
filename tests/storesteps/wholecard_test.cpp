// A card is written with its entries whole or not at all: a failure anywhere leaves both
// tables, the card number and the entries' marks as they were, and a second try writes
// the card once.
#include "store/engine/sqlite/session.h"
#include "store/cards/cardsteps.h"
#include "tests/storesteps/session.h"
#include "tests/support/filelocker.h"
#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

using cardsteps::WriteMode;
using cardsteps::WriteResult;

std::unique_ptr<TTelNo> newEntry(const std::string& number, bool isDefault = false)
{
    auto e = std::make_unique<TTelNo>();
    e->number = number;
    e->isDefault = isDefault ? 1 : 0;
    e->isChanged = 1;
    return e;
}

// Puts numbers and marks into one string, such as "2/7 changed; ", so that a single comparison
// shows whether a failed write touched an entry. The default mark is not part of it.
std::string marks(const TelEntries& entries)
{
    std::string out;
    for (const auto& e : entries)
        out += std::to_string(e->entryNo) + "/" + std::to_string(e->cardNo) + (e->isNew ? " new" : "") +
               (e->isChanged ? " changed" : "") + (e->isDeleted ? " deleted" : "") + "; ";
    return out;
}

// Something in the way of writing, put there by another program and taken away again.
struct Fault {
    const char* what;
    Retcode reported;
    std::function<void(TableDir&)> put, remove;
};

// Kept outside the fault because put and remove are separate functions: one takes the lock, the
// other drops it. Destroying the locker waits for its tool to end, so the lock is gone when remove
// returns.
std::unique_ptr<FileLocker> locker;

// Found by GoogleTest when it prints a parameter; without it a failure would show the raw bytes of
// the Fault.
void PrintTo(const Fault& f, std::ostream* os) { *os << f.what; }

const Fault faults[] = {
    {"an entry refused by a rule another program put on TEL", stRuleViolation,
     [](TableDir& d) {
         // 555-3 is the last entry in both tests, so anything written ahead of it has to be taken
         // back.
         execSql(d.telPath, "CREATE TRIGGER refuse BEFORE INSERT ON TEL WHEN NEW.Number = '555-3' "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
     },
     [](TableDir& d) { execSql(d.telPath, "DROP TRIGGER refuse"); }},
    {"TEL.DB missing", stFileNotFound,
     [](TableDir& d) { ASSERT_EQ(std::rename(d.telPath.c_str(), (d.telPath + ".away").c_str()), 0); },
     [](TableDir& d) { ASSERT_EQ(std::rename((d.telPath + ".away").c_str(), d.telPath.c_str()), 0); }},
    {"TEL.DB written by another process past the busy timeout", stFileBusy,
     [](TableDir& d) {
         // Held until the locker is reset, so it outlasts the 200 ms the session waits.
         locker = std::make_unique<FileLocker>(d.telPath, FileLocker::Hold::write);
         ASSERT_TRUE(locker->start());
     },
     [](TableDir&) { locker.reset(); }},
};

class WholeCard : public ::testing::TestWithParam<Fault> {
protected:
    void SetUp() override
    {
        // Keeps the busy case short. The setting belongs to no object of this fixture, so TearDown
        // has to put 5000 back for later tests.
        store_detail::setBusyTimeoutMs(200);   // for the session opened next
        engine = std::make_unique<BEngine>(bEngineShared);
        database = std::make_unique<BDatabase>(engine.get());
        dir.addCards({card(7, "Anna", "Smith", "555-1")});
        dir.addTels({tel(1, 7, "555-1", "v", "", "Y"), tel(2, 7, "555-2", "v", "", "N")});
    }
    void TearDown() override { store_detail::setBusyTimeoutMs(5000); }

    // Writes with the fault in place, then without it.
    void writeTwice(WriteMode mode, BCursor& cursor, TelEntries& entries, const cardsteps::CardTexts& texts,
                    const std::string& cardsAfter, const std::string& telsAfter)
    {
        const Fault& fault = GetParam();
        // Taken before the fault is put in place, as one of the faults moves TEL.DB away; for the
        // same reason it is removed before the texts are compared.
        const std::string cardsBefore = dir.cardsText(), telsBefore = dir.telsText();
        // Field 5 is compared on its own because cardsText shows only the card's number and names.
        const std::string field5Before = dir.cards()[0].tel, marksBefore = marks(entries);
        fault.put(dir);
        BDatabase& db = *database;
        Reports reports;
        // Still -1 after the failure, which shows that no card number was handed out.
        std::int32_t cardNo = -1;
        EXPECT_EQ(cardsteps::writeCard(cursor, mode, texts, entries, db, dir.telPath, reports.check(), cardNo),
                  WriteResult::nothingWritten);
        EXPECT_EQ(reports.codes, std::vector<int>{fault.reported});
        EXPECT_EQ(cardNo, -1);
        EXPECT_EQ(marks(entries), marksBefore);
        fault.remove(dir);
        EXPECT_EQ(dir.cardsText(), cardsBefore);
        EXPECT_EQ(dir.cards()[0].tel, field5Before);
        EXPECT_EQ(dir.telsText(), telsBefore);

        // The second try uses the same cursor and entries, so the failed one must leave both fit
        // for use. A fresh list keeps the first status out of the check for silence.
        Reports again;
        EXPECT_EQ(cardsteps::writeCard(cursor, mode, texts, entries, db, dir.telPath, again.check(), cardNo),
                  WriteResult::done);
        EXPECT_TRUE(again.codes.empty());
        EXPECT_EQ(dir.cardsText(), cardsAfter);
        EXPECT_EQ(dir.telsText(), telsAfter);
    }

    // Members go in reverse order: the database before the engine it points to, and the tables'
    // fixture last.
    TableDir dir;
    std::unique_ptr<BEngine> engine;
    std::unique_ptr<BDatabase> database;
};

// Card 7 is the highest number, so the new card becomes 8. Its entries count from 1 again, and the
// expected text lists rows by entry number, then card.
TEST_P(WholeCard, AddWritesNothingThenTheWholeCardOnce)
{
    BCursor cursor(database.get(), dir.cardsPath.c_str(), 0, 0);
    TelEntries entries;
    entries.push_back(newEntry("555-1", true));
    entries.push_back(newEntry("555-2"));
    entries.push_back(newEntry("555-3"));
    cardsteps::CardTexts texts;
    texts[0] = "Bob";
    texts[3] = "555-1";
    writeTwice(WriteMode::add, cursor, entries, texts, "7 Anna Smith | 8 Bob ",
               "1/7 555-1 v  Y | 1/8 555-1 v  Y | 2/7 555-2 v  N | 2/8 555-2 v  N | 3/8 555-3 v  N");
}

TEST_P(WholeCard, EditLeavesTheOldCardAndEntriesThenWritesTheEditOnce)
{
    BCursor cursor(database.get(), dir.cardsPath.c_str(), 0, 0);
    Reports reports;
    // An edit rewrites the record the cursor stands on, so card 7 has to be found first.
    ASSERT_TRUE(cardsteps::locateCard(cursor, 7, reports.check()));
    TelEntries entries;
    ASSERT_TRUE(cardsteps::readEntries(*database, dir.telPath, 7, entries, reports.check()));
    // Entries start out as new and reading a row keeps the marks, so those that came from the
    // table are marked as stored here.
    for (auto& e : entries)
        e->isNew = 0;
    // Entry 1 deleted, entry 2 made the default, one added.
    entries[0]->isDeleted = 1;
    entries[1]->isDefault = 1;
    entries[1]->isChanged = 1;
    // Gets number 3, after the highest one in use; the 1 of the deleted entry is not given out
    // again.
    entries.push_back(newEntry("555-3"));
    cardsteps::CardTexts texts;
    texts[0] = "Anna";
    texts[1] = "Jones";
    texts[3] = "555-2";
    writeTwice(WriteMode::edit, cursor, entries, texts, "7 Anna Jones", "2/7 555-2 v  Y | 3/7 555-3 v  N");
    EXPECT_EQ(dir.cards()[0].tel, "555-2");
}

// Test names may hold only letters, digits and underscores, so "TEL.DB missing" becomes
// "TEL_DB_missing". The cast is needed because isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Faults, WholeCard, ::testing::ValuesIn(faults), [](const auto& info) {
    std::string n = info.param.what;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

}  // namespace
