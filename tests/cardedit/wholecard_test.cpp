// OK writes the card with its entries whole or not at all: whatever stops it, the dialog
// stays open with what the user typed, the tables are as they were, and the next OK
// writes the card once. Another writer is waited for as long as the busy timeout allows.
#include "tests/cardedit/cardeditfixture.h"

#include "store/engine/sqlite/session.h"
#include "tests/support/filelocker.h"

#include <cstdio>

namespace {

std::unique_ptr<FileLocker> locker;

// Something in the way of OK, put there by another program and taken away again.
struct Fault {
    const char* what;
    Retcode reported;
    std::function<void(TableDir&)> put, remove;
};

void PrintTo(const Fault& f, std::ostream* os) { *os << f.what; }

const Fault faults[] = {
    {"TEL.DB missing", stFileNotFound,
     [](TableDir& t) { ASSERT_EQ(std::rename(t.telPath.c_str(), (t.telPath + ".away").c_str()), 0); },
     [](TableDir& t) { ASSERT_EQ(std::rename((t.telPath + ".away").c_str(), t.telPath.c_str()), 0); }},
    {"TEL.DB written by another process past the busy timeout", stFileBusy,
     [](TableDir& t) {
         locker = std::make_unique<FileLocker>(t.telPath, FileLocker::Hold::write);
         ASSERT_TRUE(locker->start());
     },
     [](TableDir&) { locker.reset(); }},
    {"an entry refused by a rule another program put on TEL", stRuleViolation,
     [](TableDir& t) {
         execSql(t.telPath, "CREATE TRIGGER refuse BEFORE INSERT ON TEL WHEN NEW.Number = '555-0303' "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
     },
     [](TableDir& t) { execSql(t.telPath, "DROP TRIGGER refuse"); }},
};

std::string marks(const TelEntries& entries)
{
    std::string out;
    for (const auto& e : entries)
        out += std::to_string(e->entryNo) + "/" + std::to_string(e->cardNo) + (e->isNew ? " new" : "") +
               (e->isChanged ? " changed" : "") + (e->isDeleted ? " deleted" : "") +
               (e->isDefault ? " default" : "") + "; ";
    return out;
}

class WholeCardTest : public CardEditTest, public ::testing::WithParamInterface<Fault> {
protected:
    void SetUp() override
    {
        CardEditTest::SetUp();
        store_detail::setBusyTimeoutMs(200);   // for the session the dialog borrows
        tables.addCards({cardRow(1, "Bob"), [] {
                             CardRow c = cardRow(7, "Anna", "Smith");
                             c.tel = "555-0101";
                             return c;
                         }()});
        tables.addTels({telRow(1, 7, "555-0101", "v", "Home", true), telRow(2, 7, "555-0202", "f", "Fax")});
    }
    void TearDown() override
    {
        locker.reset();
        CardEditTest::TearDown();
        store_detail::setBusyTimeoutMs(5000);
    }

    // OK with the fault in place: one report, nothing written, the dialog as it was.
    void okRefused(TCardDialog& d)
    {
        const Fault& fault = GetParam();
        platform.clearRecords();
        const std::string cardsBefore = tables.cardsText(), telsBefore = tables.telsText();
        const std::string field5Before = tables.cards()[1].tel;
        const auto lines = listLines(d.directoryList);
        const std::string defaultLine = d.controlText(TCardDialog::idDefaultLine);
        const std::string surname = d.controlText(TCardDialog::idSurname), before = marks(d.entries);
        fault.put(tables);
        click(d, wk::idOk);
        fault.remove(tables);
        EXPECT_FALSE(d.hasEnded());
        ASSERT_EQ(platform.boxes.size(), 1u);
        EXPECT_EQ(platform.boxes[0].caption, "Engine error: ");
        EXPECT_EQ(platform.boxes[0].text, engine->getErrorMessage(fault.reported));
        EXPECT_EQ(tables.cardsText(), cardsBefore);
        EXPECT_EQ(tables.cards()[1].tel, field5Before);
        EXPECT_EQ(tables.telsText(), telsBefore);
        EXPECT_EQ(d.controlText(TCardDialog::idSurname), surname);
        EXPECT_EQ(listLines(d.directoryList), lines);
        EXPECT_EQ(d.controlText(TCardDialog::idDefaultLine), defaultLine);
        EXPECT_EQ(marks(d.entries), before);
        platform.clearRecords();
    }
};

TEST_P(WholeCardTest, AddKeepsTheDialogAndWritesNothingThenTheNextOkWritesTheCardOnce)
{
    const int result = runCardDialog(0, [&](TCardDialog& d) {
        typeInto(d, TCardDialog::idFirstName, "Cleo");
        typeInto(d, TCardDialog::idSurname, "Stone");
        addEntry(d, "555-0303", "Work", 'v');
        addEntry(d, "555-0404", nullptr, 'e');
        select(d, 0);
        click(d, TCardDialog::idDefaultEntry);
        okRefused(d);
        EXPECT_EQ(d.controlText(TCardDialog::idFirstName), "Cleo");
        click(d, wk::idOk);
        EXPECT_TRUE(platform.boxes.empty()) << platform.boxes[0].text;
    });
    EXPECT_EQ(result, wk::idOk);
    EXPECT_EQ(tables.cardsText(), "1 Bob  | 7 Anna Smith | 8 Cleo Stone");
    EXPECT_EQ(tables.cards()[2].tel, "555-0303");
    EXPECT_EQ(tables.telsText(), "1/7 555-0101 v Home Y | 1/8 555-0303 v Work Y | 2/7 555-0202 f Fax N | "
                                 "2/8 555-0404 e  N");
    EXPECT_EQ(cursorCardNo(), 8);
}

TEST_P(WholeCardTest, EditLeavesTheOldCardAndEntriesThenTheNextOkWritesTheEditOnce)
{
    placeOn(7);
    const int result = runCardDialog(1, [&](TCardDialog& d) {
        typeInto(d, TCardDialog::idSurname, "Jones");
        select(d, 1);
        click(d, TCardDialog::idDefaultEntry);   // the fax entry becomes the default
        select(d, 0);
        platform.answerNextBox(wk::idYes);
        click(d, TCardDialog::idDeleteEntry);   // the old default goes
        addEntry(d, "555-0303", "New", 'v');
        okRefused(d);
        click(d, wk::idOk);
        EXPECT_TRUE(platform.boxes.empty()) << platform.boxes[0].text;
    });
    EXPECT_EQ(result, wk::idOk);
    EXPECT_EQ(tables.cardsText(), "1 Bob  | 7 Anna Jones");
    EXPECT_EQ(tables.cards()[1].tel, "555-0202");
    EXPECT_EQ(tables.telsText(), "2/7 555-0202 f Fax Y | 3/7 555-0303 v New N");
}

INSTANTIATE_TEST_SUITE_P(Faults, WholeCardTest, ::testing::ValuesIn(faults), [](const auto& info) {
    std::string n = info.param.what;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

// Another process (an import, say) holds the write lock on CARDS when OK is pressed: a
// hold that ends within the busy timeout is waited for and the card is saved; a longer
// one gets a clear message and the dialog stays open, with nothing written.
class AnotherWriterTest : public CardEditTest {
protected:
    void TearDown() override
    {
        CardEditTest::TearDown();
        store_detail::setBusyTimeoutMs(5000);
    }

    // holdMs 0: held until the test lets go, after the first OK.
    void okWhileHeld(int busyTimeoutMs, int holdMs)
    {
        store_detail::setBusyTimeoutMs(busyTimeoutMs);   // for the session the dialog borrows
        tables.addCards({cardRow(1, "Bob")});
        FileLocker other(tables.cardsPath, FileLocker::Hold::write);
        const int result = runCardDialog(0, [&](TCardDialog& d) {
            typeInto(d, TCardDialog::idFirstName, "Cleo");
            addEntry(d, "555-0303", nullptr, 'v');
            select(d, 0);
            click(d, TCardDialog::idDefaultEntry);
            ASSERT_TRUE(holdMs ? other.startFor(holdMs) : other.start());
            click(d, wk::idOk);
            if (holdMs) {
                EXPECT_TRUE(platform.boxes.empty()) << platform.boxes[0].text;
                return;
            }
            EXPECT_FALSE(d.hasEnded());
            ASSERT_EQ(platform.boxes.size(), 1u);
            EXPECT_EQ(platform.boxes[0].text, engine->getErrorMessage(stFileBusy));
            EXPECT_EQ(tables.cardsText(), "1 Bob ");
            EXPECT_EQ(tables.telsText(), "");
            other.release();
            platform.clearRecords();
            click(d, wk::idOk);
            EXPECT_TRUE(platform.boxes.empty());
        });
        other.release();
        EXPECT_EQ(result, wk::idOk);
        EXPECT_EQ(tables.cardsText(), "1 Bob  | 2 Cleo ");
        EXPECT_EQ(tables.telsText(), "1/2 555-0303 v  Y");
    }
};

TEST_F(AnotherWriterTest, AHoldShorterThanTheBusyTimeoutIsWaitedForAndTheCardSaved) { okWhileHeld(3000, 300); }

TEST_F(AnotherWriterTest, AHoldPastTheBusyTimeoutIsReportedWithNothingWritten) { okWhileHeld(300, 0); }

}  // namespace
