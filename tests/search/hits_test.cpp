// The hits list opened by Ctrl and a letter button: what it lists and says, picking by
// OK and by double-click (each line its own card), Cancel, and an empty table.
#include "search/hitsdialog.h"
#include "tests/search/searchfixture.h"

#include <QTest>

namespace {

using Hits = THitsDialog;

class HitsBase : public SearchWindowTest {
protected:
    // Ctrl and the letter button, with a script on the dialog.
    void ctrlPress(char letter, const std::function<void(wk::Dialog&)>& script)
    {
        platform.scriptNextModal(script);
        platform.ctrl = true;
        press(letter);
        platform.ctrl = false;
    }
    static wk::ListBox* list(wk::Dialog& d) { return d.listBox(Hits::idList); }
    // Selects the line standing for card cardNo.
    static void selectCard(wk::Dialog& d, std::int32_t cardNo)
    {
        wk::ListBox* l = list(d);
        for (int i = 0; i < l->count(); ++i)
            if (l->itemData(i) == cardNo)
                l->setSelIndex(i);
    }
};

// Smith, adams, Stone, Sanchez, a blank, and names that no letter lists.
std::vector<CardRow> baseCards()
{
    return {cardRow(1, "Anna", "Smith", "Acme"), cardRow(2, "Bob", "adams", "Sigma"),
            cardRow(3, "Carl", "Stone", ""), cardRow(4, "Dora", "Sanchez", ""),
            cardRow(5, "Emil", "", "Stark"), cardRow(7, "Gus", "\xc3\x89sa", ""),
            cardRow(8, "Hal", " Sly", "9 S")};
}

class HitsTest : public HitsBase {
protected:
    void SetUp() override
    {
        tables.addCards(baseCards());
        openWindow();
        checkRadio(TCardsWindow::idBySurname);
        platform.clearRecords();
    }
};

// The same with a second Smith, card 6.
class TwoSmithsTest : public HitsBase {
protected:
    void SetUp() override
    {
        std::vector<CardRow> cards = baseCards();
        cards.push_back(cardRow(6, "Fay", "Smith", ""));
        tables.addCards(cards);
        openWindow();
        checkRadio(TCardsWindow::idBySurname);
        platform.clearRecords();
    }
};

TEST_F(HitsTest, ListsTheNamesWithTheInitialSortedWithCaptionAndCount)
{
    ctrlPress('s', [](wk::Dialog& d) {
        EXPECT_EQ(listLines(list(d)), (std::vector<std::string>{"Sanchez", "Smith", "Stone"}));
        EXPECT_EQ(d.caption(), "Hit List - Surnames");
        EXPECT_EQ(d.controlText(Hits::idStatusLine), "3, Surnames Found...");
        EXPECT_EQ(list(d)->selIndex(), 0);
        EXPECT_EQ(list(d)->itemData(0), 4);
    });
    EXPECT_EQ(platform.modalRuns, std::vector<std::string>{"HITS_DLG"});
    EXPECT_TRUE(window->timerRunning(TCardsWindow::refreshTimerId));
}

TEST_F(HitsTest, KindWordFollowsTheRadioButton)
{
    checkRadio(TCardsWindow::idByCompany);
    ctrlPress('s', [](wk::Dialog& d) {
        EXPECT_EQ(listLines(list(d)), (std::vector<std::string>{"Sigma", "Stark"}));
        EXPECT_EQ(d.caption(), "Hit List - Companies");
    });
    checkRadio(TCardsWindow::idByFirstName);
    ctrlPress('q', [](wk::Dialog& d) {
        EXPECT_EQ(list(d)->count(), 0);
        EXPECT_EQ(d.caption(), "Hit List - First Names");
        EXPECT_EQ(d.controlText(Hits::idStatusLine), "0, First Names Found...");
        // The list has the focus and no selection, so OK is disabled; Enter still
        // reaches OK, which finds no card.
        EXPECT_FALSE(d.isControlEnabled(1));
        QTest::keyClick(list(d), Qt::Key_Return);
        EXPECT_FALSE(d.hasEnded());
        clickButton(d, Hits::idHelp);
    });
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, "Not found!");
    EXPECT_EQ(platform.boxes[0].caption, "error");
    ASSERT_EQ(platform.helpCalls.size(), 1u);
    EXPECT_EQ(platform.helpCalls[0].context, 1008);
}

TEST_F(TwoSmithsTest, EqualNamesPickTheirOwnCards)
{
    for (std::int32_t card : {6, 1}) {
        ctrlPress('s', [&](wk::Dialog& d) {
            selectCard(d, card);
            clickButton(d, 1);
        });
        EXPECT_EQ(platform.modalResults.back(), 1);
        EXPECT_EQ(shown(), card);
        EXPECT_EQ(text(TCardsWindow::idSurname), "Smith");
        EXPECT_EQ(window->letterMode, 1);
        EXPECT_EQ(window->lastLetter, 's');
        EXPECT_EQ(window->lastField, 3);
    }
}

TEST_F(TwoSmithsTest, APickRemembersTheLetterAndTheFirstCardWithIt)
{
    ctrlPress('s', [](wk::Dialog& d) {
        selectCard(d, 6);
        clickButton(d, 1);
    });
    ASSERT_EQ(shown(), 6);
    // Past the last card with s: back to the first card with s in table order.
    press('s');
    EXPECT_EQ(platform.beeps, 1);
    EXPECT_EQ(shown(), 1);
    press('s');
    EXPECT_EQ(shown(), 3);
}

TEST_F(HitsTest, DoubleClickPicksAtOnce)
{
    ctrlPress('s', [](wk::Dialog& d) {
        wk::ListBox* l = list(d);
        int stone = -1;
        for (int i = 0; i < l->count(); ++i)
            if (l->itemText(i) == "Stone")
                stone = i;
        ASSERT_GE(stone, 0);
        const QRect r = l->visualItemRect(l->item(stone));
        QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, r.center());
        EXPECT_TRUE(d.hasEnded());
    });
    EXPECT_EQ(platform.modalResults.back(), 1);
    EXPECT_EQ(shown(), 3);
}

TEST_F(HitsTest, CancelChangesNothing)
{
    press('a');
    ASSERT_EQ(shown(), 2);
    ctrlPress('s', [](wk::Dialog& d) {
        list(d)->setSelIndex(2);
        clickButton(d, 2);
    });
    EXPECT_EQ(platform.modalResults.back(), 2);
    EXPECT_EQ(shown(), 2);
    EXPECT_EQ(window->lastLetter, 'a');
    press('a');   // still a repeated press of a: past the only adams, back to it
    EXPECT_EQ(platform.beeps, 1);
    EXPECT_EQ(shown(), 2);
}

class MixedCaseHitsTest : public HitsBase {};

TEST_F(MixedCaseHitsTest, LinesComeInTheListBoxsOwnOrder)
{
    const std::vector<std::string> names{"smith", "Stone", "SMITH", "Smith", "s\xc3\xa1nchez", "Sanchez",
                                         "stone", "S", "Smithson", "s-t", "S t"};
    std::vector<CardRow> cards;
    for (std::size_t i = 0; i < names.size(); ++i)
        cards.push_back(cardRow(static_cast<std::int32_t>(i + 1), "X", names[i]));
    tables.addCards(cards);
    openWindow();
    checkRadio(TCardsWindow::idBySurname);
    // What a sorted list box makes of the same lines added in table order.
    wk::ListBox expected(nullptr, true);
    for (std::size_t i = 0; i < names.size(); ++i)
        expected.addString(names[i], static_cast<std::int64_t>(i + 1));
    ctrlPress('s', [&](wk::Dialog& d) {
        ASSERT_EQ(listLines(list(d)), listLines(&expected));
        for (int i = 0; i < expected.count(); ++i)
            EXPECT_EQ(list(d)->itemData(i), expected.itemData(i)) << i;
    });
}

class EmptyHitsTest : public HitsBase {};

TEST_F(EmptyHitsTest, AnEmptyTableIsReportedAndTheListStaysUsable)
{
    openWindow();
    platform.clearRecords();
    ctrlPress('a', [](wk::Dialog& d) {
        EXPECT_FALSE(d.hasEnded());
        EXPECT_EQ(d.caption(), "Hits List");
        EXPECT_EQ(d.controlText(Hits::idStatusLine), "");
        clickButton(d, 1);
        EXPECT_FALSE(d.hasEnded());
        clickButton(d, 2);
    });
    ASSERT_EQ(platform.boxes.size(), 2u);
    EXPECT_EQ(platform.boxes[0].caption, "Engine error: ");
    EXPECT_EQ(platform.boxes[0].text, statusText(stTableEmpty));
    EXPECT_EQ(platform.boxes[1].text, "Not found!");
    EXPECT_EQ(platform.modalResults, std::vector<int>{2});
}

}  // namespace
