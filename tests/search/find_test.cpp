// Find, Next and Prev through the main window: the find dialog's states, its checks and
// count, the hit counter, and stepping with wrap-around.
#include "search/finddialog.h"
#include "tests/search/searchfixture.h"

#include <QAccessible>

namespace {

using Find = TFindDialog;

// Fills the dialog's query controls and presses OK.
void query(wk::Dialog& d, int fieldEntry, int operation, const std::string& example)
{
    // A click toggles the box, so it is clicked just when ticked. The dialog opens unticked after
    // an accepted query, and a blind click there would tick it and disable the controls set next.
    if (d.isChecked(Find::idBrowseAll))
        clickButton(d, Find::idBrowseAll);
    // The entry is a row of the combo box, not the field number the search spec stores: row 1 ends
    // up as fieldNo 3. The operation row, by contrast, is the match kind itself, so tests pass
    // ExactMatch and the like directly.
    d.controlAs<QComboBox>(Find::idField)->setCurrentIndex(fieldEntry);
    d.controlAs<QComboBox>(Find::idOperation)->setCurrentIndex(operation);
    d.controlAs<QLineEdit>(Find::idExample)->setText(QString::fromStdString(example));
    // Button 1 is OK. If a check fails or nothing matches, the dialog is still open when this
    // returns, so a script can go on to inspect it.
    clickButton(d, 1);
}

// Adds no rows and opens no window, so that the same helpers serve both the filled and the empty
// table. Each derived test must call openWindow before find.
class FindBase : public SearchWindowTest {
protected:
    // Runs Find with a script on the dialog.
    void find(const std::function<void(wk::Dialog&)>& script)
    {
        // The script has to be queued before the click, because the click itself runs the dialog.
        // It has finished when find returns, which is why scripts may capture locals by reference.
        platform.scriptNextModal(script);
        click(TCardsWindow::idFind);
    }
    void findAll()
    {
        // Browses all just while the box opens ticked, as on a new window. After an accepted query
        // the dialog opens on that query instead.
        find([](wk::Dialog& d) { clickButton(d, 1); });
    }
    bool prevEnabled() const { return window->isControlEnabled(TCardsWindow::idPrev); }
};

class FindTest : public FindBase {
protected:
    void SetUp() override
    {
        // Cards 4 and 5 both hold "dr", one as title and one at the start of the notes, so a
        // search of the wrong field would show the wrong card.
        CardRow doctor = cardRow(4, "Dora", "Miller", "Zeta");
        doctor.title = "Dr";
        doctor.tel = "555 0100";
        CardRow noted = cardRow(5, "Emil", "Adler", "");
        noted.notes = "dr\nsecond line";
        noted.tel = "777";
        // The surnames give two exact hits for "smith" (1, 2) and three that begin with it (1, 2,
        // 3). The first names give three with an "a" (1, 3, 4).
        tables.addCards({cardRow(1, "Anna", "Smith", "Acme"), cardRow(2, "Bob", "SMITH", ""),
                         cardRow(3, "Carl", "Smithson", "Maple"), doctor, noted});
        // Card 5 has 555 0100 among its entries, but its default number is 777.
        tables.addTels({telRow(1, 5, "555 0100", "f", "Office", false), telRow(2, 5, "777", "v", "", true)});
        openWindow();
        // Drops whatever opening the window recorded, so the tests can count boxes, beeps and help
        // calls from zero.
        platform.clearRecords();
    }
};

TEST_F(FindTest, FirstOpeningBrowsesAllWithTheQueryControlsEmptyAndDisabled)
{
    // Without this flag the test would pass even if the dialog did not open, since the
    // expectations inside the script would simply not run.
    bool ran = false;
    find([&](wk::Dialog& d) {
        ran = true;
        EXPECT_EQ(d.caption(), "Find Card");
        EXPECT_TRUE(d.isChecked(Find::idBrowseAll));
        // -1 is Qt's index for a combo box with no selection.
        EXPECT_EQ(d.selectedIndex(Find::idField), -1);
        EXPECT_EQ(d.selectedIndex(Find::idOperation), -1);
        EXPECT_EQ(d.controlText(Find::idExample), "");
        for (int id : {Find::idField, Find::idOperation, Find::idExample})
            EXPECT_FALSE(d.isControlEnabled(id)) << id;
        EXPECT_EQ(d.controlAs<QComboBox>(Find::idField)->count(), 11);
        EXPECT_EQ(d.controlAs<QComboBox>(Find::idField)->itemText(9).toStdString(), "Title");
        EXPECT_EQ(d.controlAs<QComboBox>(Find::idOperation)->itemText(3).toStdString(), "Begins with");
        // Unticking after a browse-all query brings back empty controls.
        clickButton(d, Find::idBrowseAll);
        EXPECT_EQ(d.selectedIndex(Find::idField), -1);
        EXPECT_EQ(d.controlText(Find::idExample), "");
        EXPECT_TRUE(d.isControlEnabled(Find::idField));
        clickButton(d, Find::idHelp);
    });
    EXPECT_TRUE(ran);
    ASSERT_EQ(platform.helpCalls.size(), 1u);
    EXPECT_EQ(platform.helpCalls[0].context, 1004);
    EXPECT_TRUE(window->timerRunning(TCardsWindow::refreshTimerId));
}

// An assistive tool ticks and unticks the box through its Toggle action: the query
// controls follow as they do for a click.
TEST_F(FindTest, BrowseAllToggledByAnAssistiveToolSwitchesTheQueryControls)
{
    bool ran = false;
    find([&](wk::Dialog& d) {
        ran = true;
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(d.control(Find::idBrowseAll));
        // A failed ASSERT leaves just the script, not the test; the code after find still runs.
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->actionInterface(), nullptr);
        box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        EXPECT_FALSE(d.isChecked(Find::idBrowseAll));
        for (int id : {Find::idField, Find::idOperation, Find::idExample})
            EXPECT_TRUE(d.isControlEnabled(id)) << id;
        // Gives the second toggle something to clear; with the controls still empty, the last two
        // expectations would hold without any clearing.
        d.controlAs<QComboBox>(Find::idField)->setCurrentIndex(1);
        d.setControlText(Find::idExample, "smith");
        box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        EXPECT_TRUE(d.isChecked(Find::idBrowseAll));
        for (int id : {Find::idField, Find::idOperation, Find::idExample})
            EXPECT_FALSE(d.isControlEnabled(id)) << id;
        EXPECT_EQ(d.selectedIndex(Find::idField), -1);
        EXPECT_EQ(d.controlText(Find::idExample), "");
        clickButton(d, 2);
    });
    EXPECT_TRUE(ran);
}

TEST_F(FindTest, AnAcceptedQueryIsShownAgainInLowerCase)
{
    find([](wk::Dialog& d) { query(d, 1, ExactMatch, "SMITH"); });
    EXPECT_EQ(window->searchSpec.example, "smith");
    EXPECT_EQ(window->searchSpec.fieldNo, 3);
    EXPECT_EQ(window->searchSpec.matchKind, ExactMatch);
    EXPECT_EQ(window->searchSpec.browseAll, 0);
    // Smith and SMITH count, Smithson does not: 2.
    EXPECT_EQ(window->searchSpec.hitCount, 2);
    find([](wk::Dialog& d) {
        EXPECT_FALSE(d.isChecked(Find::idBrowseAll));
        EXPECT_EQ(d.selectedIndex(Find::idField), 1);
        EXPECT_EQ(d.selectedIndex(Find::idOperation), ExactMatch);
        EXPECT_EQ(d.controlText(Find::idExample), "smith");
        EXPECT_TRUE(d.isControlEnabled(Find::idExample));
        // Ticking and unticking brings back the query the dialog opened with.
        d.controlAs<QLineEdit>(Find::idExample)->setText("other");
        clickButton(d, Find::idBrowseAll);
        // Ticking empties the control, so the "smith" that follows must come from the stored query
        // and not from the "other" typed here.
        EXPECT_EQ(d.controlText(Find::idExample), "");
        clickButton(d, Find::idBrowseAll);
        EXPECT_EQ(d.controlText(Find::idExample), "smith");
    });
}

// Before each further OK one more control is filled, so each press gets past the previous check
// and stops at the next: no field, then no operator, then no example.
TEST_F(FindTest, TheThreeChecksComeInOrderAndKeepTheDialogOpen)
{
    find([&](wk::Dialog& d) {
        clickButton(d, Find::idBrowseAll);
        clickButton(d, 1);
        d.controlAs<QComboBox>(Find::idField)->setCurrentIndex(0);
        clickButton(d, 1);
        d.controlAs<QComboBox>(Find::idOperation)->setCurrentIndex(0);
        clickButton(d, 1);
        EXPECT_FALSE(d.hasEnded());
    });
    // Must be an ASSERT, as the loop below indexes three boxes.
    ASSERT_EQ(platform.boxes.size(), 3u);
    const char* texts[] = {"You must select a Field!", "You must select an Operator!",
                           "You must provide an example value!"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(platform.boxes[i].text, texts[i]);
        EXPECT_EQ(platform.boxes[i].caption, "Quillet Error");
        EXPECT_EQ(platform.boxes[i].icon, wk::Icon::stop);
        EXPECT_EQ(platform.boxes[i].ownerResource, "FINDCARD_DLG");
    }
    // Refused input does not reach the window's query, which still says browse all.
    EXPECT_EQ(window->searchSpec.browseAll, 1);
}

TEST_F(FindTest, NoMatchTellsSoAndKeepsTheLoweredExample)
{
    find([](wk::Dialog& d) {
        // Card 4 is Miller, but an exact match compares the whole value, so the added "-Z" leaves
        // no hit.
        query(d, 1, ExactMatch, "MiLLer-Z");
        EXPECT_FALSE(d.hasEnded());
        EXPECT_EQ(d.controlText(Find::idExample), "miller-z");
    });
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, "No Cards Found Matching Search");
    EXPECT_EQ(platform.boxes[0].caption, "Hits Found");
    EXPECT_EQ(platform.boxes[0].icon, wk::Icon::exclamation);
    // A search without hits leaves the window as it was: still browse all, no hits, card 1 shown.
    // The lowered example stays in the dialog alone.
    EXPECT_EQ(window->searchSpec.browseAll, 1);
    EXPECT_EQ(window->searchSpec.hitCount, 0);
    EXPECT_EQ(shown(), 1);
}

TEST_F(FindTest, MiLLerIsLoweredAndFound)
{
    find([](wk::Dialog& d) { query(d, 1, ExactMatch, "MiLLer"); });
    EXPECT_EQ(window->searchSpec.example, "miller");
    EXPECT_EQ(shown(), 4);
    EXPECT_EQ(counter(), "1 of 1");
    EXPECT_EQ(window->letterMode, 0);
}

TEST_F(FindTest, BrowseAllCountsEveryCardAndNextWrapsToTheFirst)
{
    findAll();
    EXPECT_EQ(window->searchSpec.hitCount, 5);
    EXPECT_EQ(counter(), "1 of 5");
    EXPECT_EQ(shown(), 1);
    EXPECT_TRUE(window->isControlEnabled(TCardsWindow::idNext));
    EXPECT_FALSE(prevEnabled());
    // Find already shows hit 1, so four clicks lead to card 5 without a beep. The fifth click,
    // after the loop, is the one that wraps.
    for (int n = 2; n <= 5; ++n) {
        click(TCardsWindow::idNext);
        EXPECT_EQ(shown(), n);
        EXPECT_EQ(counter(), std::to_string(n) + " of 5");
        EXPECT_TRUE(prevEnabled());
    }
    EXPECT_EQ(platform.beeps, 0);
    click(TCardsWindow::idNext);
    EXPECT_EQ(platform.beeps, 1);
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(counter(), "1 of 5");
    // Wrapping restores the state right after Find, with Prev disabled until the next step.
    EXPECT_FALSE(prevEnabled());
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(FindTest, NextNextPrevShowsTheSecondHit)
{
    find([](wk::Dialog& d) { query(d, 0, Contains, "a"); });   // Anna, Carl, Dora
    ASSERT_EQ(window->searchSpec.hitCount, 3);
    click(TCardsWindow::idNext);
    click(TCardsWindow::idNext);
    // The hits are cards 1, 3 and 4, so two steps reach card 4 and one back gives card 3, the
    // second hit.
    EXPECT_EQ(shown(), 4);
    click(TCardsWindow::idPrev);
    EXPECT_EQ(shown(), 3);
    EXPECT_EQ(counter(), "2 of 3");
}

TEST_F(FindTest, PrevOnTheFirstHitBeepsAndStays)
{
    find([](wk::Dialog& d) { query(d, 1, BeginsWith, "smith"); });   // 1, 2, 3
    click(TCardsWindow::idNext);
    click(TCardsWindow::idPrev);
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(counter(), "1 of 3");
    // Stepping back onto the first hit leaves Prev enabled. It takes a further press, which finds
    // nothing before card 1, to beep and disable it.
    EXPECT_TRUE(prevEnabled());
    EXPECT_EQ(platform.beeps, 0);
    click(TCardsWindow::idPrev);
    EXPECT_EQ(platform.beeps, 1);
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(counter(), "1 of 3");
    EXPECT_FALSE(prevEnabled());
}

TEST_F(FindTest, NextAfterLetterBrowsingGoesOnFromTheFindCursor)
{
    find([](wk::Dialog& d) { query(d, 1, BeginsWith, "smith"); });
    click(TCardsWindow::idByFirstName);
    // Emil, card 5, is the one first name with e, and he is not among the hits 1, 2, 3.
    press('e');
    EXPECT_EQ(shown(), 5);
    EXPECT_EQ(window->letterMode, 1);
    click(TCardsWindow::idNext);
    // Find keeps its own position: it still stood on card 1, so Next gives card 2 whatever card
    // the letter button showed. Stepping also ends letter mode.
    EXPECT_EQ(shown(), 2);
    EXPECT_EQ(window->letterMode, 0);
}

TEST_F(FindTest, ACancelledFindChangesNothing)
{
    findAll();
    // Moves off the initial state first: Prev is enabled and the letter press then shows card 5. A
    // cancel that restarted the search would show up in both.
    click(TCardsWindow::idNext);
    press('e');
    // A copy, so that changes made to the window's query by the dialog can be detected.
    const TSearchSpec before = window->searchSpec;
    const std::string counterBefore = counter();
    find([](wk::Dialog& d) {
        d.controlAs<QCheckBox>(Find::idBrowseAll)->click();
        d.controlAs<QComboBox>(Find::idField)->setCurrentIndex(2);
        clickButton(d, 2);
    });
    EXPECT_EQ(platform.modalResults.back(), 2);
    EXPECT_EQ(shown(), 5);
    EXPECT_EQ(window->letterMode, 1);
    EXPECT_EQ(counter(), counterBefore);
    EXPECT_EQ(window->searchSpec.browseAll, before.browseAll);
    EXPECT_EQ(window->searchSpec.fieldNo, before.fieldNo);
    EXPECT_EQ(window->searchSpec.hitCount, before.hitCount);
    EXPECT_TRUE(prevEnabled());
}

TEST_F(FindTest, TitleNotesAndTelSearchTheirOwnFields)
{
    struct Case {
        int entry;
        const char* example;
        // The number expected in the search spec. It does not follow from the row by a fixed
        // offset: row 3 gives 5, but row 9 gives 12 and row 10 gives 11.
        std::int16_t fieldNo;
        std::int32_t card;
    };
    const Case cases[] = {
        {9, "dr", 12, 4},                // Title
        {10, "dr", 11, 5},               // Notes (a value with a line break)
        {3, "555", 5, 4},                // Tel: the default number, not other entries
        {2, "MAPLE", 4, 3},              // Company
    };
    for (const Case& c : cases) {
        // Notes need BeginsWith because the value runs on past "dr" into a second line, and Tel
        // needs Contains because "555" is just part of "555 0100". The other two are compared
        // whole.
        const int op = c.entry == 10 ? BeginsWith : c.entry == 3 ? Contains : ExactMatch;
        find([&](wk::Dialog& d) { query(d, c.entry, op, c.example); });
        EXPECT_EQ(window->searchSpec.fieldNo, c.fieldNo) << c.entry;
        // For Tel, a count of 2 would mean that card 5 was matched through its non-default entry.
        EXPECT_EQ(window->searchSpec.hitCount, 1) << c.entry;
        EXPECT_EQ(shown(), c.card) << c.entry;
    }
}

// Has no SetUp, so the table stays empty and the test opens the window itself.
class EmptyFindTest : public FindBase {};

TEST_F(EmptyFindTest, AnEmptyTableIsReportedAndTheDialogStaysOpen)
{
    openWindow();
    platform.clearRecords();
    find([](wk::Dialog& d) {
        clickButton(d, 1);
        EXPECT_FALSE(d.hasEnded());
    });
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].caption, "Engine error: ");
    // An empty table is told as an engine error, unlike a query without hits, which gets "No Cards
    // Found Matching Search".
    EXPECT_EQ(platform.boxes[0].text, statusText(stTableEmpty));
    EXPECT_EQ(window->searchSpec.hitCount, 0);
    EXPECT_FALSE(window->isControlEnabled(TCardsWindow::idNext));
}

}  // namespace
