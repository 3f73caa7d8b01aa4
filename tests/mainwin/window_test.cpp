// Set-up, the card on display and the error check of the main window.
#include "tests/mainwin/windowfixture.h"

#include "app/firstpaint.h"
#include "errorcheck/storedialog.h"
#include "store/engine/bstatus.h"

#include <QPlainTextEdit>

#include <cstdio>
#include <fstream>

namespace {

// Drives the main window from the outside: a test fills the tables, opens the window, then reads
// controls by id and the message boxes that the scripted platform recorded. Rows go in before
// openWindow, because set-up is what puts the first card on display. The platform's records pile
// up, so a test that counts boxes for a later step clears them first. WindowTest works on table
// files; ServerWindowTest, at the end, runs the read-only case on the server engine.
TEST_F(WindowTest, MissingTableIsReportedOnceAndTheWindowStaysWithoutTimer)
{
    // The directory exists and the file does not, so the open ends in stFileNotFound. The box text
    // is the status text, a blank line and the path; the caption carries the status number.
    openWindow(tables.dir + "/NOWHERE.DB");
    // An ASSERT, because the lines below index boxes[0], which must not be read when no box was
    // shown.
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, statusText(stFileNotFound) + "\n\n" + tables.dir + "/NOWHERE.DB");
    EXPECT_EQ(platform.boxes[0].caption, "Engin Error [1001]");
    EXPECT_EQ(platform.boxes[0].icon, wk::Icon::none);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(timerRunning());
    EXPECT_EQ(text(TCardsWindow::idFirstName), "");
    EXPECT_EQ(text(TCardsWindow::idTotalCards), "");

    // Nothing that needs the tables can be started, so no card is typed only to be lost;
    // what does not need them stays.
    EXPECT_FALSE(window->storeReady());
    // Relies on the letter ids being consecutive from idLetterA to idLetterZ.
    for (int id = TCardsWindow::idLetterA; id <= TCardsWindow::idLetterZ; ++id)
        EXPECT_FALSE(window->isControlEnabled(id)) << id;
    for (int id : {TCardsWindow::idAdd, TCardsWindow::idEdit, TCardsWindow::idDelete, TCardsWindow::idFind,
                   TCardsWindow::idNext, TCardsWindow::idPrev, TCardsWindow::idTelBook})
        EXPECT_FALSE(window->isControlEnabled(id)) << id;
    for (int id : {TCardsWindow::idPrint, TCardsWindow::idHelp, TCardsWindow::idExit})
        EXPECT_TRUE(window->isControlEnabled(id)) << id;
    // The box from the failed open is still on record and would spoil the check below that the
    // click on the disabled Add button shows none.
    platform.clearRecords();
    click(TCardsWindow::idAdd);
    EXPECT_TRUE(platform.modalRuns.empty());
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_FALSE(timerRunning());
}

// A telephone table that cannot be opened is told at start, once, with its path; the
// cards are shown and watched all the same.
TEST_F(WindowTest, UnusableTelephoneTableIsReportedAtSetUpAndTheCardsStayOnView)
{
    tables.addCards({card(1, "Anna", "Smith")});
    const struct {
        const char* name;
        const char* contents;   // nullptr: no file at all
        Retcode status;
    } cases[] = {
        {"missing", nullptr, stFileNotFound},
        {"garbage", "this is no table file, only text that another program left here", stNotOurTable},
    };
    // The same card table is opened twice, with the telephone file first absent and then filled
    // with foreign text. The box names the telephone path, not the path the window was opened on.
    for (const auto& c : cases) {
        // For the case without contents this removal is the whole preparation; the result is
        // ignored, as the file may already be gone.
        std::remove(tables.telPath.c_str());
        if (c.contents) {
            // The stream lives in this block so that it is flushed and closed before openWindow
            // reads the file.
            std::ofstream f(tables.telPath, std::ios::binary);
            for (int i = 0; i < 100; ++i)
                f << c.contents;
        }
        platform.clearRecords();
        openWindow();
        ASSERT_EQ(platform.boxes.size(), 1u) << c.name;
        EXPECT_EQ(platform.boxes[0].text, statusText(c.status) + "\n\n" + tables.telPath) << c.name;
        EXPECT_EQ(platform.boxes[0].caption, "Engin Error [" + std::to_string(c.status) + "]") << c.name;
        EXPECT_EQ(text(TCardsWindow::idFirstName), "Anna") << c.name;
        EXPECT_EQ(text(TCardsWindow::idTotalCards), "1") << c.name;
        EXPECT_TRUE(timerRunning()) << c.name;
        // The old window must go before the next pass replaces the telephone file. Assigning a new
        // one in openWindow would come too late, since the new window is built before the old one
        // is destroyed.
        window.reset();
    }
}

// At start-up a large file's count would hold back the first card: the card is shown
// first and the total is filled in once the window is on screen. An empty file is told
// at once, as before; a file opened later is counted at once.
TEST_F(WindowTest, AtStartUpTheFirstCardIsShownBeforeTheCardsAreCounted)
{
    tables.addCards({card(1, "Anna", "Smith"), card(2, "Bob", "Stone"), card(3, "Cy", "Young")});
    // A second pair of tables that stays without cards, beside the three cards in the fixture's
    // own.
    TableDir empty;
    struct Case {
        std::string path;
        const char* firstName;
        bool pending;
        const char* total;
        std::size_t boxes;
    };
    // With three cards the total is pending after showing and later becomes 3 without a box. With
    // none, nothing is pending, the total is 0 and the one box is the warning about the empty
    // table.
    for (const Case& c : {Case{tables.cardsPath, "Anna", true, "3", 0}, Case{empty.cardsPath, "", false, "0", 1}}) {
        SCOPED_TRACE(c.path);
        platform.clearRecords();
        // openWindow is not used here, because countAfterShowing has to be set after construction
        // and before showModeless.
        window = std::make_unique<TCardsWindow>(CardFile(c.path));
        window->countAfterShowing = true;
        window->showModeless();
        EXPECT_EQ(text(TCardsWindow::idFirstName), c.firstName);
        EXPECT_EQ(window->totalPending, c.pending);
        if (c.pending) {
            EXPECT_EQ(text(TCardsWindow::idTotalCards), "");
        }
        countAfterFirstPaint(*window);
        // Runs the event loop until the count has been made. For the empty table the flag is
        // already false, so this passes at once.
        QTRY_VERIFY(!window->totalPending);
        EXPECT_EQ(text(TCardsWindow::idTotalCards), c.total);
        EXPECT_EQ(platform.boxes.size(), c.boxes);
        EXPECT_TRUE(window->storeReady());
        EXPECT_TRUE(timerRunning());
    }

    // The window left from the last pass, on the empty table, changes over to the three cards. Its
    // countAfterShowing is still set, yet the total must be there when the call returns.
    ASSERT_TRUE(window->openCardFile(CardFile(tables.cardsPath), false));
    EXPECT_FALSE(window->totalPending);
    EXPECT_EQ(text(TCardsWindow::idTotalCards), "3");
}

// An empty table is a warning and not a failure: the box has an exclamation icon and no status
// number, and the timer runs, unlike after an open that failed.
TEST_F(WindowTest, EmptyTableWarnsOnceAndRunsTheTimer)
{
    openWindow();
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, "Table is empty");
    EXPECT_EQ(platform.boxes[0].caption, "Ringlore");
    EXPECT_EQ(platform.boxes[0].icon, wk::Icon::exclamation);
    EXPECT_EQ(text(TCardsWindow::idTotalCards), "0");
    // With no card on display there is nothing to step to in either direction.
    EXPECT_FALSE(window->isControlEnabled(TCardsWindow::idNext));
    EXPECT_FALSE(window->isControlEnabled(TCardsWindow::idPrev));
    EXPECT_TRUE(timerRunning());
    EXPECT_TRUE(window->byFirstName->isChecked());
}

// The cards go in as 7, 2, 5, so card 2 can come up first by its number but not by the order of
// adding.
TEST_F(WindowTest, SetUpShowsTheFirstCardInCardNumberOrder)
{
    CardRow first = card(2, "Anna", "Smith");
    // The ampersand must be displayed as it stands; Qt can take one in a label or button text as
    // the mark of a shortcut key.
    first.company = "Acme & Sons";
    first.tel = "555-0101";
    first.title = "Dr";
    tables.addCards({card(7, "Zed", "Last"), first, card(5, "Bob", "Stone")});
    openWindow();
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_EQ(window->shownCardNo, 2);
    EXPECT_EQ(text(TCardsWindow::idFirstName), "Anna");
    EXPECT_EQ(text(TCardsWindow::idSurname), "Smith");
    EXPECT_EQ(text(TCardsWindow::idCompany), "Acme & Sons");
    EXPECT_EQ(text(TCardsWindow::idTelNo), "555-0101");
    EXPECT_EQ(text(TCardsWindow::idTitle), "Dr");
    EXPECT_EQ(text(TCardsWindow::idTotalCards), "3");
    // The state the window starts in before a letter is clicked or a search is made; lastLetter is
    // already 'A' then.
    EXPECT_EQ(window->letterMode, 1);
    EXPECT_EQ(window->lastLetter, 'A');
    EXPECT_EQ(window->lastField, 1);
    EXPECT_EQ(window->hitPosition, 0);
    EXPECT_EQ(window->searchSpec.fieldNo, -1);
    EXPECT_EQ(window->searchSpec.matchKind, -1);
    EXPECT_EQ(window->searchSpec.browseAll, 1);
    EXPECT_EQ(window->searchSpec.hitCount, 0);
    EXPECT_TRUE(timerRunning());
    // The value statics carry their label for screen readers, their value as name.
    QWidget* surname = window->control(TCardsWindow::idSurname);
    EXPECT_EQ(surname->accessibleDescription(), "Surname");
    EXPECT_EQ(surname->accessibleName(), "Smith");
    EXPECT_EQ(window->control(TCardsWindow::idTelBook)->accessibleName(), "Telephone directory");
}

// The block is four lines joined by three newlines, and a blank part keeps its line, so an empty
// address gives three bare newlines. In the last line a postal code is followed by a comma and a
// space, even without a country ("1337, "); without a postal code the country stands alone.
TEST_F(WindowTest, AddressBlockHasFourLines)
{
    struct Case {
        const char *address, *city, *province, *postalCode, *country, *block;
    };
    const Case cases[] = {
        {"12 Main St", "Oslo", "Viken", "A1B 2C3", "Norway", "12 Main St\nOslo\nViken\nA1B 2C3, Norway"},
        {"12 Main St", "Oslo", "Viken", "", "Norway", "12 Main St\nOslo\nViken\nNorway"},
        {"", "", "", "", "", "\n\n\n"},
        {"Kirkeveien 3", "Bærum", "", "1337", "", "Kirkeveien 3\nBærum\n\n1337, "},
    };
    std::vector<CardRow> rows;
    for (const Case& c : cases) {
        // Numbers run 1 to 4, taken from the size before the push, so card order is the order of
        // the cases.
        CardRow r = card(static_cast<std::int32_t>(rows.size() + 1), "N", "S");
        r.address = c.address;
        r.city = c.city;
        r.province = c.province;
        r.postalCode = c.postalCode;
        r.country = c.country;
        rows.push_back(r);
    }
    tables.addCards(rows);
    openWindow();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Card 1 is on display after opening. showNth moves on from where the letter cursor
        // stands, so a step of 1 per pass walks through cards 2, 3 and 4.
        if (i > 0)
            showNth(1);
        EXPECT_EQ(text(TCardsWindow::idAddress), cases[i].block) << "case " << i;
    }
    EXPECT_TRUE(platform.boxes.empty());
}

// Checks that widths are taken in characters: 30 of the first letter are 60 bytes in UTF-8, and
// 225 euro signs are 675 bytes. The first card checks that line breaks, an empty line among them,
// survive.
TEST_F(WindowTest, NotesKeepTheirLinesAndFullWidthTextIsNeverCut)
{
    CardRow a = card(1, "Anna", "Smith");
    a.notes = "First line\nSecond line\n\nFourth line\nFifth line\nSixth line";
    CardRow b = card(2, "", "S");
    for (int i = 0; i < 30; ++i)
        b.firstName += "Ø";
    for (int i = 0; i < 225; ++i)
        b.notes += "€";   // three bytes each
    tables.addCards({a, b});
    openWindow();
    EXPECT_EQ(text(TCardsWindow::idNotes), a.notes);
    auto* notes = window->controlAs<QPlainTextEdit>(TCardsWindow::idNotes);
    // Stops here if the control is not a plain text edit, before the pointer is used.
    ASSERT_NE(notes, nullptr);
    EXPECT_TRUE(notes->isReadOnly());
    EXPECT_EQ(notes->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    showNth(1);
    EXPECT_EQ(text(TCardsWindow::idFirstName), b.firstName);
    EXPECT_EQ(text(TCardsWindow::idNotes), b.notes);
    EXPECT_TRUE(platform.boxes.empty());
}

// The window and a dialog judge the same code by different rules. Code 50 passes the window but is
// reported by the dialog; 0 passes both; 102 and the unknown 4321 are reported by both.
TEST_F(WindowTest, ErrorChecksPassAndReportByTheirRules)
{
    tables.addCards({card(1, "Anna", "Smith")});
    openWindow();
    TStoreDialog dialog(window.get(), "DELMSG_DLG", &window->engine);
    struct Case {
        int code;
        bool windowPasses;
        bool dialogPasses;
    };
    const Case cases[] = {{0, true, true}, {50, true, false}, {102, false, false}, {4321, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        platform.clearRecords();
        EXPECT_EQ(window->CheckError(c.code), c.windowPasses);
        if (c.windowPasses) {
            EXPECT_TRUE(platform.boxes.empty());
        } else {
            ASSERT_EQ(platform.boxes.size(), 1u);
            // The window's caption includes the code, while the dialog's below is fixed and leaves
            // it out. ownerResource shows which of the two put up the box.
            EXPECT_EQ(platform.boxes[0].caption, "Engin Error [" + std::to_string(c.code) + "]");
            EXPECT_EQ(platform.boxes[0].text, statusText(c.code));
            EXPECT_EQ(platform.boxes[0].buttons, wk::Buttons::ok);
            EXPECT_EQ(platform.boxes[0].icon, wk::Icon::none);
            EXPECT_EQ(platform.boxes[0].ownerResource, "MAINWIN_DLG");
        }
        // Drops the window's box, so that the count below belongs to the dialog's check alone.
        platform.clearRecords();
        EXPECT_EQ(dialog.DialogCheckError(c.code), c.dialogPasses);
        if (c.dialogPasses) {
            EXPECT_TRUE(platform.boxes.empty());
        } else {
            ASSERT_EQ(platform.boxes.size(), 1u);
            EXPECT_EQ(platform.boxes[0].caption, "Engine error: ");
            EXPECT_EQ(platform.boxes[0].text, statusText(c.code));
            EXPECT_EQ(platform.boxes[0].icon, wk::Icon::none);
            EXPECT_EQ(platform.boxes[0].ownerResource, "DELMSG_DLG");
        }
    }
    EXPECT_EQ(statusText(102), "Start of table");
    EXPECT_EQ(statusText(4321), "Undefined errorcode");
}

}  // namespace

#include "tests/support/servertables.h"

namespace {

// An empty subclass gives these cases a suite of their own, which can then be instantiated for the
// server engine and no other.
class ServerWindowTest : public TwoUserWindowTest {};
INSTANTIATE_TEST_SUITE_P(Engines, ServerWindowTest, ::testing::Values(Engine::server),
                         [](const auto&) { return std::string("server"); });

// A user the server lets only read is told so at open, in the words and the way of a
// table file that cannot be written, and can start nothing that would be lost.
TEST_P(ServerWindowTest, AUserWhoMayOnlyReadIsToldAtOpenAsForAReadOnlyFile)
{
    tables->addCards({card(1, "Anna", "Smith")});
    std::string error;
    PgServer* server = testServer(error);
    ASSERT_NE(server, nullptr) << error;
    ASSERT_TRUE(server->addPasswordRole("viewer", "views-pw", error)) << error;
    // Reading is granted on both tables and on ringlore_tables, and writing on none, so the open
    // gets as far as finding that it cannot write.
    tables->exec("GRANT SELECT ON CARDS, TEL, ringlore_tables TO viewer");
    // The cast holds because this suite runs with Engine::server alone. The URI's host part is
    // empty and the server's directory is given as the host parameter, which libpq takes as the
    // place of a local socket.
    const std::string path = "postgresql:///" + static_cast<ServerTables&>(*tables).database +
                             "?host=" + server->directory() + "&port=" + std::to_string(server->port()) +
                             "&user=viewer";
    // libpq reads the password from the environment, so it stays out of the path, which the box
    // repeats in full. It is unset right after the open, so that later connections in this process
    // do not pick it up.
    setenv("PGPASSWORD", "views-pw", 1);
    openWindow(path);
    unsetenv("PGPASSWORD");
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].caption, "Engin Error [1004]");
    EXPECT_EQ(platform.boxes[0].text, statusText(stReadOnlyFile) + "\n\n" + path);
    EXPECT_FALSE(window->storeReady());
    for (int id : {TCardsWindow::idAdd, TCardsWindow::idEdit, TCardsWindow::idDelete, TCardsWindow::idLetterA})
        EXPECT_FALSE(window->isControlEnabled(id)) << id;
    EXPECT_FALSE(timerRunning());
}

}  // namespace
