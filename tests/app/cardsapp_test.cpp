/*
 * Runs the whole application on temporary tables, while wk::ScriptedPlatform answers and records
 * its boxes, file dialogs and prints. A zero-delay timer is queued before app.run(): its callback
 * fires inside the event loop, copies what the window shows into locals and closes the window,
 * which lets run() return and the checks follow. Where an answer is scripted, it is queued before
 * the action that asks for it. The DesktopStart tests point the data directory into a temporary
 * home and cover the offer of a new card file, then a whole first session.
 */
#include "app/cardsapp.h"
#include "app/usercardfile.h"

#include "mainwin/cardswindow.h"
#include "tests/support/pdftext.h"
#include "tests/support/tablefixture.h"
#include "winkit/dialog.h"
#include "winkit/helpviewer.h"
#include "winkit/scriptedplatform.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

TEST(CardsApp, RunsTheMainWindowUntilItCloses)
{
    // Declared before app, so it is in place when the window is built and is destroyed after it.
    wk::ScriptedPlatform platform;
    TableDir tables;
    CardRow r;
    r.cardNo = 1;
    r.firstName = "Anna";
    tables.addCards({r});

    TCardsApp app("Ringlore v1.0", CardFile(tables.cardsPath));
    EXPECT_EQ(app.name(), "Ringlore v1.0");
    std::string shown;
    bool parentless = false;
    // run() blocks until the window closes, so the window can be examined only from a callback the
    // event loop delivers. A failing ASSERT in here leaves the callback, not the test.
    QTimer::singleShot(0, [&] {
        TCardsWindow* w = app.mainWindow();
        ASSERT_NE(w, nullptr);
        parentless = w->parentWidget() == nullptr && w->resourceName() == "MAINWIN_DLG" && w->isVisible();
        // Copied now, because mainWindow() is null once run() has returned.
        shown = w->controlText(TCardsWindow::idFirstName);
        w->CmExit();
    });
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.status, 0);
    EXPECT_TRUE(parentless);
    EXPECT_EQ(shown, "Anna");
    EXPECT_EQ(app.mainWindow(), nullptr);
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

TEST(CardsApp, AnOpenHelpViewerDoesNotOutliveTheMainWindow)
{
    wk::ScriptedPlatform platform;
    TableDir tables;
    CardRow r;
    r.cardNo = 1;
    r.firstName = "Anna";
    tables.addCards({r});
    QTemporaryDir helpDir;
    const QString helpPath = helpDir.filePath("RINGLORE.HLP");
    QFile help(helpPath);
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.write("<h1><a name=\"index\"></a>Ringlore</h1>");
    help.close();
    // Points the help at the small file written above; it has to be set before showHelp is called
    // in the callback.
    setenv("RINGLORE_HELP", helpPath.toLocal8Bit().constData(), 1);

    TCardsApp app("Ringlore v1.0", CardFile(tables.cardsPath));
    bool viewerShown = false;
    bool stuck = false;
    QTimer::singleShot(0, [&] {
        // The desktop help itself, as the Help button opens it outside the tests.
        wk::showHelp(app.mainWindow(), wk::HelpCommand::index, 0);
        viewerShown = wk::HelpViewer::instance() && wk::HelpViewer::instance()->isVisible();
        app.mainWindow()->CmExit();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // A viewer left open could keep the event loop alive after the main window has closed. The
    // watchdog then ends the loop after five seconds, so the test fails through stuck instead of
    // hanging.
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        stuck = true;
        QApplication::quit();
    });
    watchdog.start(5000);
    EXPECT_EQ(app.run(), 0);
    // The environment belongs to the whole test process, so the variable is removed before other
    // tests run.
    unsetenv("RINGLORE_HELP");
    EXPECT_TRUE(viewerShown);
    EXPECT_FALSE(stuck) << "the run went on after the main window had closed";
    EXPECT_EQ(wk::HelpViewer::instance(), nullptr);
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

// A first start from the desktop in a fresh home: the user's card file is offered once
// and, when taken, is an empty card file that works; when declined, nothing is left.
class DesktopStart : public ::testing::Test {
protected:
    // The members are constructed before SetUp, so home.dir is known here. userCardsPath() must be
    // called only after this, as the tests expect its path to lie below this data directory.
    void SetUp() override { setenv("XDG_DATA_HOME", (home.dir + "/data").c_str(), 1); }
    void TearDown() override { unsetenv("XDG_DATA_HOME"); }

    struct Seen {
        bool ready = false;
        std::string total;
        bool addEnabled = false;
    };
    // One complete start and exit of the application. Each call builds a new TCardsApp on the same
    // home, so calling it twice in a test plays a first and a second start.
    Seen run()
    {
        TCardsApp app("Ringlore v1.0", CardFile(userCardsPath()), true);
        Seen seen;
        QTimer::singleShot(0, [&] {
            TCardsWindow* w = app.mainWindow();
            seen.ready = w->storeReady();
            seen.total = w->controlText(TCardsWindow::idTotalCards);
            seen.addEnabled = w->isControlEnabled(TCardsWindow::idAdd);
            w->CmExit();
        });
        EXPECT_EQ(app.run(), 0);
        return seen;
    }

    TableDir home{false};
    wk::ScriptedPlatform platform;
};

TEST_F(DesktopStart, TheOfferTakenMakesAnEmptyWorkingCardFile)
{
    const std::string cards = home.dir + "/data/ringlore/CARDS.DB";
    ASSERT_EQ(userCardsPath(), cards);
    const Seen seen = run();
    // No answer was queued for the offer; the test counts on an unscripted yes/no box being
    // accepted. The single box also shows that a newly made card file brings no "Table is empty"
    // message on this start.
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].buttons, wk::Buttons::yesNo);
    EXPECT_NE(platform.boxes[0].text.find(cards), std::string::npos);
    EXPECT_TRUE(seen.ready);
    EXPECT_EQ(seen.total, "0");
    EXPECT_TRUE(seen.addEnabled);
    EXPECT_TRUE(std::filesystem::exists(cards));
    EXPECT_TRUE(std::filesystem::exists(home.dir + "/data/ringlore/TEL.DB"));

    // Asked once: the next start opens it, an empty table as any other.
    platform.clearRecords();
    EXPECT_TRUE(run().ready);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, "Table is empty");
}

TEST_F(DesktopStart, TheOfferDeclinedLeavesNothingBehind)
{
    platform.answerNextBox(wk::idNo);
    const Seen seen = run();
    ASSERT_EQ(platform.boxes.size(), 2u);
    EXPECT_EQ(platform.boxes[0].buttons, wk::Buttons::yesNo);
    // The window meets the missing file as at any start, with nothing to type into.
    EXPECT_EQ(platform.boxes[1].caption, "Engin Error [1001]");
    EXPECT_FALSE(seen.ready);
    EXPECT_FALSE(seen.addEnabled);
    // This covers directories too: a declined offer may not leave even an empty data folder.
    EXPECT_TRUE(std::filesystem::is_empty(home.dir));
}

TEST_F(DesktopStart, AFolderThatCannotBeMadeIsReportedAndLeavesNothing)
{
    // A file where the data folder should be.
    std::FILE* f = std::fopen((home.dir + "/data").c_str(), "w");
    // Opening for writing creates an empty regular file, and no folder can be made beneath a path
    // that is a file. The size check at the end shows that the failed attempt left it untouched.
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    const Seen seen = run();
    // The first box is the offer and the second the report of the failure; later ones are allowed
    // but not examined.
    ASSERT_GE(platform.boxes.size(), 2u);
    EXPECT_EQ(platform.boxes[1].icon, wk::Icon::stop);
    EXPECT_NE(platform.boxes[1].text.find(home.dir + "/data"), std::string::npos) << platform.boxes[1].text;
    EXPECT_FALSE(seen.ready);
    EXPECT_EQ(std::filesystem::file_size(home.dir + "/data"), 0u);
}

// The first day of a newcomer, from the desktop in a fresh home: the offer taken gives an
// empty card file with no box; the phone's .vcf comes in from the File menu with a
// progress bar and a report; the list prints to PDF; another card file opens.
TEST_F(DesktopStart, ANewcomerGetsFromTheFirstStartToAPrintedListAndAnotherCardFile)
{
    // Keeps the settings inside the temporary home, where the last check looks for the file they
    // are written to.
    setenv("XDG_CONFIG_HOME", (home.dir + "/config").c_str(), 1);
    const std::string phone = home.dir + "/phone.vcf", pdf = home.dir + "/list.pdf";
    {
        std::FILE* f = std::fopen(phone.c_str(), "w");
        ASSERT_NE(f, nullptr);
        // Two cards, the first with a telephone number and a postal address, the second with only
        // an e-mail address. The report's 2 telephone entries are therefore the number and the
        // e-mail address.
        std::fputs("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Moss;Cleo;;;\r\nTEL;TYPE=CELL:555-0103\r\n"
                   "ADR;TYPE=HOME:;;2 Low Road;Bergen;;5003;Norway\r\nEND:VCARD\r\n"
                   "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Stone;Bob;;;\r\nEMAIL:bob@example.org\r\nEND:VCARD\r\n",
                   f);
        std::fclose(f);
    }
    // A second card file in a directory of its own, for the File Open step at the end of the
    // session.
    TableDir work;
    work.addCards({cardRow(1, "Wendy", "Work"), cardRow(2, "Walt", "Work")});

    TCardsApp app("Ringlore v1.0", CardFile(userCardsPath()), true);
    std::string totalAtStart, reportSummary, totalAfterImport, shownAfterImport, totalOfWork;
    std::size_t boxesAtStart = 0;
    bool readyAtStart = false;
    QTimer::singleShot(0, [&] {
        TCardsWindow* w = app.mainWindow();
        // Finds a menu action by its object name, "cmd" followed by the command number, and
        // triggers it as a user would. trigger() returns only when the command's handler has, so a
        // reading taken after menu() sees its result. A failing ASSERT leaves just this lambda,
        // and the session goes on.
        const auto menu = [w](int id) {
            auto* action = w->findChild<QAction*>(QStringLiteral("cmd%1").arg(id));
            ASSERT_NE(action, nullptr) << id;
            ASSERT_TRUE(action->isEnabled()) << id;
            action->trigger();
        };
        readyAtStart = w->storeReady();
        totalAtStart = w->controlText(TCardsWindow::idTotalCards);
        boxesAtStart = platform.boxes.size();

        // Both answers are queued before the command because the import asks for the file and
        // shows its report while menu() is still running.
        platform.answerNextFileDialog(std::vector<std::string>{phone});
        platform.scriptNextModal([&](wk::Dialog& d) {
            // Read before closeWith, while the report dialog still exists.
            reportSummary = d.controlText(101);
            d.closeWith(wk::idOk);
        });
        menu(TCardsWindow::cmFileImport);
        totalAfterImport = w->controlText(TCardsWindow::idTotalCards);
        shownAfterImport = w->controlText(TCardsWindow::idFirstName);

        platform.scriptNextModal([](wk::Dialog& d) { d.closeWith(wk::idOk); });   // as offered: by surname
        platform.answerNextPrint(pdf);
        menu(TCardsWindow::cmFilePrintList);

        // From here the window shows the other file, so the import's totals had to be copied
        // before this step.
        platform.answerNextFileDialog(work.cardsPath);
        menu(TCardsWindow::cmFileOpen);
        totalOfWork = w->controlText(TCardsWindow::idTotalCards);
        w->CmExit();
    });
    EXPECT_EQ(app.run(), 0);
    unsetenv("XDG_CONFIG_HOME");

    EXPECT_TRUE(readyAtStart);
    EXPECT_EQ(totalAtStart, "0");
    EXPECT_EQ(boxesAtStart, 1u);   // the offer, and nothing after it
    ASSERT_EQ(platform.progressRuns.size(), 2u);   // the import's, the printing's
    EXPECT_EQ(platform.progressRuns[0].caption, "Import Cards");
    EXPECT_GT(platform.progressRuns[0].steps, 0);
    EXPECT_EQ(reportSummary, "Imported 2 cards with 2 telephone entries.");
    EXPECT_EQ(totalAfterImport, "2");
    EXPECT_EQ(shownAfterImport, "Cleo");
    const std::string text = pdfText(pdf);
    // The search is case-sensitive: the e-mail address is expected with a capital first letter,
    // although the vCard has it in lower case.
    for (const char* piece : {"Moss", "Cleo", "555-0103", "2 Low Road", "Bergen", "Stone", "Bob@example.org"})
        EXPECT_NE(text.find(piece), std::string::npos) << piece << " in\n" << text;
    EXPECT_NE(text.find(", by surname"), std::string::npos) << text;
    // The order by surname, seen in the positions at which the two names first occur in the text.
    EXPECT_LT(text.find("Moss"), text.find("Stone"));
    EXPECT_EQ(totalOfWork, "2");
    // Still only the offer: importing, printing and opening added no box. The import report is a
    // dialog and is not counted here.
    EXPECT_EQ(platform.boxes.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(home.dir + "/config/ringlore/ringlore.conf"));
}

}  // namespace
