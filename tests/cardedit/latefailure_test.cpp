// A failure after the card and its entries were written (refreshing the cursor) keeps
// the dialog open; the next OK must update that card and its rows, never add them again.
#include "tests/cardedit/cardeditfixture.h"

#include "store/engine/sqlite/session.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include <unistd.h>

namespace {

// Another program holding an exclusive lock on a table file (the sqlite3 tool in a
// transaction) from start() until release(): no session can read the file meanwhile.
class FileLocker {
public:
    explicit FileLocker(const std::string& path) : path_(path), ready_(path + ".ready"), release_(path + ".release") {}
    ~FileLocker() { release(); }

    // Returns once the lock is held.
    bool start()
    {
        const std::string script = path_ + ".lock.sql";
        std::ofstream(script) << ".timeout 5000\nBEGIN EXCLUSIVE;\n.shell touch '" << ready_ << "'\n"
                              << ".shell while [ ! -e '" << release_ << "' ]; do sleep 0.01; done\nCOMMIT;\n";
        tool_ = popen(("sqlite3 -batch '" + path_ + "' < '" + script + "' 2>&1").c_str(), "r");
        if (!tool_)
            return false;
        for (int i = 0; i < 1000 && access(ready_.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return access(ready_.c_str(), F_OK) == 0;
    }
    // Lets the tool commit and waits until it has ended.
    void release()
    {
        if (!tool_)
            return;
        std::ofstream(release_) << "";
        char buf[256];
        while (fread(buf, 1, sizeof buf, tool_) > 0) {
        }
        pclose(tool_);
        tool_ = nullptr;
    }

private:
    std::string path_, ready_, release_;
    FILE* tool_ = nullptr;
};

class LateFailureTest : public CardEditTest {
protected:
    void SetUp() override
    {
        CardEditTest::SetUp();
        store_detail::setBusyTimeoutMs(100);   // a busy file fails fast
    }
    void TearDown() override
    {
        CardEditTest::TearDown();
        store_detail::setBusyTimeoutMs(5000);
    }
};

// Card 3 was deleted once while a telephone row of it stayed behind, so the new card,
// which draws number 3 again, meets that old entry 2: the append of its second entry
// fails and is reported. While that report is open another program locks CARDS, so
// refreshing the cursor fails too. (A session's writes lock every table file it has
// open, so the lock may only come after the last entry.)
TEST_F(LateFailureTest, ASecondOkUpdatesTheWrittenCardInsteadOfAddingItAgain)
{
    tables.addCards({cardRow(1, "Bob"), cardRow(2, "Cleo")});
    tables.addTels({telRow(2, 3, "555-9999", "v", "Left over")});
    FileLocker other(tables.cardsPath);
    const int result = runCardDialog(0, [&](TCardDialog& d) {
        typeInto(d, TCardDialog::idFirstName, "Anna");
        addEntry(d, "555-0101", "First", 'v');
        addEntry(d, "555-0202", "Second", 'f');
        select(d, 0);
        click(d, TCardDialog::idDefaultEntry);

        platform.onBox = [&](const std::string&) {
            platform.onBox = nullptr;
            EXPECT_TRUE(other.start());
        };
        click(d, wk::idOk);
        other.release();
        EXPECT_FALSE(d.hasEnded());
        ASSERT_EQ(captions(), (std::vector<std::string>{"Engine error: ", "Engine error: "}));
        EXPECT_EQ(platform.boxes[0].text, engine->getErrorMessage(stKeyViolation));   // entry 2 of card 3
        EXPECT_EQ(platform.boxes[1].text, engine->getErrorMessage(stFileBusy));       // the refresh
        EXPECT_EQ(tables.cardsText(), "1 Bob  | 2 Cleo  | 3 Anna ");
        EXPECT_EQ(tables.telsText(), "1/3 555-0101 v First Y | 2/3 555-9999 v Left over N");

        // The card is updated, entry 1 stays as it is; the entry that found its number
        // taken meets the same row again and is reported again.
        platform.clearRecords();
        typeInto(d, TCardDialog::idSurname, "Smith");
        click(d, wk::idOk);
        ASSERT_EQ(platform.boxes.size(), 1u);
        EXPECT_EQ(platform.boxes[0].text, engine->getErrorMessage(stKeyViolation));
    });
    EXPECT_EQ(result, wk::idOk);
    EXPECT_EQ(tables.cardsText(), "1 Bob  | 2 Cleo  | 3 Anna Smith");
    EXPECT_EQ(tables.cards()[2].tel, "555-0101");
    EXPECT_EQ(tables.telsText(), "1/3 555-0101 v First Y | 2/3 555-9999 v Left over N");
    EXPECT_EQ(cursorCardNo(), 3);
}

}  // namespace
