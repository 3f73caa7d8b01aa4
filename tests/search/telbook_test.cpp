// The telephone directory of the card on display: lines sorted by kind word, the
// default line repeated, unknown kind letters, a card without entries, an empty table.
#include "search/telbookdialog.h"
#include "store/cards/telno.h"
#include "tests/search/searchfixture.h"

#include <QTest>

#include <cstdio>

namespace {

using TelBook = TTelBookDialog;

// Opens the telephone directory from the cards window and compares its list and default line with
// lines built here. Expected lines go through FormatEntry, so the tests check which entries appear
// and in what order, not how a line is laid out. A test fills the tables, opens the window, brings
// a card on display and then calls openBook(), whose script does its checks while the dialog is
// up. Of kind, just the first character is used.
std::string line(const std::string& kind, const std::string& description, const std::string& number)
{
    TTelNo e;
    e.kind = kind[0];
    e.description = description;
    e.number = number;
    return FormatEntry(e);
}

class TelBookTest : public SearchWindowTest {
protected:
    // Opens the directory of the card on display; the script sees the dialog.
    void openBook(const std::function<void(wk::Dialog&)>& script)
    {
        // The script has to be queued before the click, because the click runs the modal dialog.
        platform.scriptNextModal(script);
        click(TCardsWindow::idTelBook);
    }
};

TEST_F(TelBookTest, ListsTheShownCardsEntriesByKindWithTheDefaultRepeated)
{
    tables.addCards({cardRow(1, "Anna", "Smith"), cardRow(2, "Bob", "Stone"), cardRow(3, "Carl", "Moore")});
    // The first two arguments are entry number and card number. Entry 1 occurs on three cards, so
    // the list must pick by card. The capital V is no known kind and is expected below as o.
    tables.addTels({telRow(1, 2, "555 1234", "v", "Home", true), telRow(2, 2, "555 9999", "f", "Office", false),
                    telRow(3, 2, "bob@example.org", "e", "", false), telRow(1, 1, "111", "v", "Anna", true),
                    telRow(4, 2, "0800", "V", "Odd", false), telRow(5, 2, "12", "o", "Pager", false),
                    telRow(1, 3, "333", "v", "Carl", false)});
    openWindow();
    click(TCardsWindow::idBySurname);
    press('s');
    press('s');
    ASSERT_EQ(shown(), 2);
    // Forgets what opening and key presses recorded, so that modalRuns below holds this one
    // dialog.
    platform.clearRecords();
    openBook([](wk::Dialog& d) {
        EXPECT_EQ(d.caption(), "Telephone Directory");
        EXPECT_EQ(listLines(d.listBox(TelBook::idList)),
                  (std::vector<std::string>{line("e", "", "bob@example.org"), line("f", "Office", "555 9999"),
                                            line("o", "Odd", "0800"), line("o", "Pager", "12"),
                                            line("v", "Home", "555 1234")}));
        EXPECT_EQ(d.controlText(TelBook::idDefaultLine), line("v", "Home", "555 1234"));
    });
    EXPECT_EQ(platform.modalRuns, std::vector<std::string>{"TELBOOK_DLG"});
    EXPECT_TRUE(platform.boxes.empty());
    // The window's refresh timer must be running again once the dialog has closed.
    EXPECT_TRUE(window->timerRunning(TCardsWindow::refreshTimerId));

    // A card whose only entry is not marked default: its line, and no default line.
    press('m');
    ASSERT_EQ(shown(), 3);
    openBook([](wk::Dialog& d) {
        EXPECT_EQ(listLines(d.listBox(TelBook::idList)), std::vector<std::string>{line("v", "Carl", "333")});
        EXPECT_EQ(d.controlText(TelBook::idDefaultLine), "");
    });
}

TEST_F(TelBookTest, ACardWithNoEntriesShowsAnEmptyList)
{
    tables.addCards({cardRow(1, "Anna", "Smith"), cardRow(2, "Bob", "Stone")});
    // The entry belongs to card 2 because the table must not be empty: that would be reported as
    // an error and the script would not run.
    tables.addTels({telRow(1, 2, "555", "v", "Home", true)});
    openWindow();
    ASSERT_EQ(shown(), 1);
    // Without this flag the test would pass even if the script, and the checks in it, were
    // skipped.
    bool ran = false;
    openBook([&](wk::Dialog& d) {
        ran = true;
        EXPECT_EQ(d.listBox(TelBook::idList)->count(), 0);
        EXPECT_EQ(d.controlText(TelBook::idDefaultLine), "");
    });
    EXPECT_TRUE(ran);
}

TEST_F(TelBookTest, EnterAndEscapeCloseIt)
{
    tables.addCards({cardRow(1, "Anna", "Smith")});
    tables.addTels({telRow(1, 1, "555", "v", "Home", true)});
    openWindow();
    // Both keys go to the list box, and the second round opens the dialog again from the same
    // window.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        openBook([&](wk::Dialog& d) {
            QTest::keyClick(d.listBox(TelBook::idList), key);
            EXPECT_TRUE(d.hasEnded()) << key;
        });
    }
    EXPECT_EQ(platform.modalRuns.size(), 2u);
    EXPECT_EQ(shown(), 1);
}

TEST_F(TelBookTest, AnEmptyTelephoneTableIsReportedOnceAndTheDialogCloses)
{
    tables.addCards({cardRow(1, "Anna", "Smith")});
    openWindow();
    platform.clearRecords();
    bool ran = false;
    openBook([&](wk::Dialog&) { ran = true; });
    // The dialog ends before the script gets it, yet the box below is still owned by it.
    EXPECT_FALSE(ran);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].caption, "Engine error: ");
    EXPECT_EQ(platform.boxes[0].text, statusText(stTableEmpty));
    EXPECT_EQ(platform.boxes[0].ownerResource, "TELBOOK_DLG");
    EXPECT_TRUE(window->timerRunning(TCardsWindow::refreshTimerId));
    EXPECT_EQ(shown(), 1);
}

TEST_F(TelBookTest, AMissingTelephoneTableIsReportedAndTheDialogCloses)
{
    tables.addCards({cardRow(1, "Anna", "Smith")});
    // The file goes before the window opens; clearing the records afterwards leaves the one box
    // that the click causes.
    std::remove(tables.telPath.c_str());
    openWindow();
    platform.clearRecords();
    click(TCardsWindow::idTelBook);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].caption, "Engine error: ");
    // A failed open adds the path after a blank line, while the empty table above gives the bare
    // status text.
    EXPECT_EQ(platform.boxes[0].text, statusText(stFileNotFound) + "\n\n" + tables.telPath);
}

}  // namespace
