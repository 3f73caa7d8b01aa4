// A failure after the card and its entries were committed (refreshing the cursor) keeps
// the dialog open; the next OK must update that card and its rows, never add them again.
#include "tests/cardedit/cardeditfixture.h"

#include "store/engine/sqlite/session.h"
#include "tests/support/filelocker.h"

namespace {

class LateFailureTest : public CardEditTest {
protected:
    void SetUp() override
    {
        CardEditTest::SetUp();
        store_detail::setBusyTimeoutMs(100);   // a busy file fails fast
    }
    void TearDown() override
    {
        cardsteps::setWriteHook(nullptr);
        CardEditTest::TearDown();
        store_detail::setBusyTimeoutMs(5000);
    }
};

// Once the card is committed another program locks CARDS, so refreshing the cursor fails.
TEST_F(LateFailureTest, ASecondOkUpdatesTheWrittenCardInsteadOfAddingItAgain)
{
    tables.addCards({cardRow(1, "Bob"), cardRow(2, "Cleo")});
    FileLocker other(tables.cardsPath);
    cardsteps::setWriteHook([&](cardsteps::WritePoint point) {
        if (point == cardsteps::WritePoint::committed) {
            EXPECT_TRUE(other.start());
        }
    });
    const int result = runCardDialog(0, [&](TCardDialog& d) {
        typeInto(d, TCardDialog::idFirstName, "Anna");
        addEntry(d, "555-0101", "First", 'v');
        addEntry(d, "555-0202", "Second", 'f');
        select(d, 0);
        click(d, TCardDialog::idDefaultEntry);

        click(d, wk::idOk);
        cardsteps::setWriteHook(nullptr);
        other.release();
        EXPECT_FALSE(d.hasEnded());
        ASSERT_EQ(captions(), std::vector<std::string>{"Engine error: "});
        EXPECT_EQ(platform.boxes[0].text, engine->getErrorMessage(stFileBusy));   // the refresh
        EXPECT_EQ(tables.cardsText(), "1 Bob  | 2 Cleo  | 3 Anna ");
        EXPECT_EQ(tables.telsText(), "1/3 555-0101 v First Y | 2/3 555-0202 f Second N");

        // The card is updated and its entries stay as they are.
        platform.clearRecords();
        typeInto(d, TCardDialog::idSurname, "Smith");
        click(d, wk::idOk);
        EXPECT_TRUE(platform.boxes.empty());
    });
    EXPECT_EQ(result, wk::idOk);
    EXPECT_EQ(tables.cardsText(), "1 Bob  | 2 Cleo  | 3 Anna Smith");
    EXPECT_EQ(tables.cards()[2].tel, "555-0101");
    EXPECT_EQ(tables.telsText(), "1/3 555-0101 v First Y | 2/3 555-0202 f Second N");
    EXPECT_EQ(cursorCardNo(), 3);
}

}  // namespace
