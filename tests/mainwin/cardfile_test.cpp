// The File menu's card files: Open, New and the recent list, on real tables.
#include "tests/mainwin/windowfixture.h"

#include "mainwin/recentfiles.h"
#include "store/engine/bstatus.h"
#include "tests/support/peer.h"
#include "winkit/dialog.h"

#include <QAction>
#include <QMenuBar>

#include <sys/stat.h>

#include <filesystem>

namespace {

// Drives the File menu through its real actions, with two card files whose first cards differ:
// Anna in tables, Bob in other. The name on screen thus tells which file is open. A command runs
// its dialogs before choose() returns, so file, print and modal answers must be queued on the
// platform first.
class CardFileTest : public WindowTest {
protected:
    // Actions are found by object name, "cmd" and the command number, so renaming them breaks
    // these tests. The result is null when no action has that name.
    QAction* menuItem(int id) const
    {
        return window->menuBar()->findChild<QAction*>(QStringLiteral("cmd%1").arg(id));
    }
    // A disabled action ignores trigger(), so without the check a command that never ran could
    // pass for one that changed nothing. A failed ASSERT leaves this helper but not the calling
    // test.
    void choose(int id)
    {
        QAction* action = menuItem(id);
        ASSERT_NE(action, nullptr) << id;
        ASSERT_TRUE(action->isEnabled()) << id;
        action->trigger();
    }
    // Gives the visible entries in menu order, with their "&1 " mnemonics. Slots not in use are
    // hidden and therefore skipped.
    std::vector<std::string> shownRecent() const
    {
        std::vector<std::string> texts;
        for (int k = 0; k < TRecentFiles::capacity; ++k)
            if (QAction* a = menuItem(TCardsWindow::cmFileRecent + k); a && a->isVisible())
                texts.push_back(a->text().toStdString());
        return texts;
    }
    // The window is not opened here, because some cases start on a path that does not exist or
    // fill the recent list first.
    void SetUp() override
    {
        // Each case starts with no recent files.
        std::filesystem::remove(TRecentFiles::settingsPath());
        tables.addCards({card(1, "Anna", "Smith")});
        other.addCards({card(1, "Bob", "Stone"), card(2, "Cleo", "Moss")});
    }

    TableDir other;
};

TEST_F(CardFileTest, OpenSwitchesTablesAndReleasesTheOldLocks)
{
    openWindow();
    ASSERT_TRUE(window->storeReady());
    // A lock of the old session that a card dialog would hold.
    ASSERT_GT(window->letterCursor.lockRecord(), 0);
    Peer peer(tables.cardsPath);
    ASSERT_EQ(peer.lockCard(1), stRecordLocked);

    platform.answerNextFileDialog(other.cardsPath);
    choose(TCardsWindow::cmFileOpen);
    ASSERT_EQ(platform.fileDialogs.size(), 1u);
    EXPECT_FALSE(platform.fileDialogs[0].save);
    // The dialog starts in the folder of the card file that is open.
    EXPECT_EQ(platform.fileDialogs[0].directory, tables.dir);
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_EQ(window->cardFile.cardsPath(), other.cardsPath);
    EXPECT_EQ(text(TCardsWindow::idFirstName), "Bob");
    EXPECT_EQ(text(TCardsWindow::idTotalCards), "2");
    EXPECT_TRUE(timerRunning());
    EXPECT_EQ(peer.lockCard(1), stOk);

    // All four cursors stand on the new tables: letters, Find's cursor, the refresh.
    click(TCardsWindow::idLetterA + ('c' - 'a'));
    EXPECT_EQ(text(TCardsWindow::idFirstName), "Cleo");
    execSql(other.cardsPath, "UPDATE CARDS SET FirstName = 'Clea' WHERE CardNo = 2;");
    window->RefreshTick();
    EXPECT_EQ(text(TCardsWindow::idFirstName), "Clea");
    EXPECT_EQ(shownRecent(), (std::vector<std::string>{"&1 " + other.cardsPath, "&2 " + tables.cardsPath}));
}

TEST_F(CardFileTest, AFileThatDoesNotOpenLeavesTheOpenOneAsItWas)
{
    openWindow();
    const std::string notATable = other.dir + "/NOTES.DB";
    std::FILE* f = std::fopen(notATable.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("shopping list\n", f);
    std::fclose(f);
    // One path exists but holds plain text, the other does not exist. Both must give one message
    // naming the path and leave the screen, the timer and the open file as they were.
    for (const std::string& path : {notATable, other.dir + "/NOWHERE.DB"}) {
        platform.clearRecords();
        platform.answerNextFileDialog(path);
        choose(TCardsWindow::cmFileOpen);
        ASSERT_EQ(platform.boxes.size(), 1u) << path;
        EXPECT_NE(platform.boxes[0].text.find(path), std::string::npos) << platform.boxes[0].text;
        EXPECT_EQ(window->cardFile.cardsPath(), tables.cardsPath);
        EXPECT_TRUE(window->storeReady());
        EXPECT_EQ(text(TCardsWindow::idFirstName), "Anna");
        EXPECT_TRUE(timerRunning());
    }
    // A cancelled dialog changes nothing either.
    platform.clearRecords();
    // No answer is queued for this dialog, which stands for the user cancelling it.
    choose(TCardsWindow::cmFileOpen);
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_EQ(window->cardFile.cardsPath(), tables.cardsPath);
}

TEST_F(CardFileTest, OpenAfterAFailedSetUpEnablesTheCommands)
{
    openWindow(tables.dir + "/NOWHERE.DB");
    ASSERT_FALSE(window->storeReady());
    // Open and New must stay enabled without a card file, as they are the way out of a failed
    // start. The path that failed is not put in the recent list.
    EXPECT_TRUE(menuItem(TCardsWindow::cmFileOpen)->isEnabled());
    EXPECT_TRUE(menuItem(TCardsWindow::cmFileNew)->isEnabled());
    EXPECT_TRUE(shownRecent().empty());
    // Drops the message from the failed start, so that the empty box list below speaks for Open
    // alone.
    platform.clearRecords();
    platform.answerNextFileDialog(tables.cardsPath);
    choose(TCardsWindow::cmFileOpen);
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_TRUE(window->storeReady());
    EXPECT_TRUE(window->isControlEnabled(TCardsWindow::idAdd));
    EXPECT_TRUE(window->isControlEnabled(TCardsWindow::idLetterA));
    EXPECT_EQ(text(TCardsWindow::idFirstName), "Anna");
    EXPECT_TRUE(timerRunning());
}

TEST_F(CardFileTest, NewMakesEmptyTablesAndOpensThem)
{
    openWindow();
    TableDir fresh(false);
    // A name with no extension is given .DB.
    platform.answerNextFileDialog(fresh.dir + "/HOME");
    choose(TCardsWindow::cmFileNew);
    ASSERT_EQ(platform.fileDialogs.size(), 1u);
    EXPECT_TRUE(platform.fileDialogs[0].save);
    // The text after << is evaluated only when the check fails, so boxes[0] is not touched while
    // the list is empty.
    EXPECT_TRUE(platform.boxes.empty()) << platform.boxes[0].text;
    EXPECT_EQ(window->cardFile.cardsPath(), fresh.dir + "/HOME.DB");
    // The telephone table is made beside the card table under its own fixed name, whatever name
    // the user chose.
    EXPECT_TRUE(std::filesystem::exists(fresh.dir + "/TEL.DB"));
    EXPECT_TRUE(window->storeReady());
    EXPECT_EQ(text(TCardsWindow::idTotalCards), "0");
    EXPECT_EQ(text(TCardsWindow::idFirstName), "");
    EXPECT_TRUE(timerRunning());

    // An existing file is never made over: reported, and the new card file stays open.
    platform.answerNextFileDialog(tables.cardsPath);
    choose(TCardsWindow::cmFileNew);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].icon, wk::Icon::stop);
    EXPECT_NE(platform.boxes[0].text.find("exists already"), std::string::npos) << platform.boxes[0].text;
    // The refused file must still hold its row, which shows that it was not emptied before the
    // message came.
    EXPECT_EQ(tables.cardsText(), "1 Anna Smith");
    EXPECT_EQ(window->cardFile.cardsPath(), fresh.dir + "/HOME.DB");
}

TEST_F(CardFileTest, ARecentFileThatIsGoneIsDroppedWithAMessage)
{
    openWindow();
    platform.answerNextFileDialog(other.cardsPath);
    choose(TCardsWindow::cmFileOpen);
    ASSERT_EQ(shownRecent().size(), 2u);

    // The second entry reopens the first card file.
    choose(TCardsWindow::cmFileRecent + 1);
    EXPECT_EQ(window->cardFile.cardsPath(), tables.cardsPath);
    EXPECT_EQ(text(TCardsWindow::idFirstName), "Anna");
    EXPECT_EQ(shownRecent(), (std::vector<std::string>{"&1 " + tables.cardsPath, "&2 " + other.cardsPath}));

    std::filesystem::remove(other.cardsPath);
    platform.clearRecords();
    choose(TCardsWindow::cmFileRecent + 1);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_NE(platform.boxes[0].text.find(other.cardsPath), std::string::npos);
    // The missing file leaves the menu at once, while the card file in use stays open.
    EXPECT_EQ(shownRecent(), (std::vector<std::string>{"&1 " + tables.cardsPath}));
    EXPECT_EQ(window->cardFile.cardsPath(), tables.cardsPath);
    EXPECT_TRUE(window->storeReady());
}

// Most starts open the card file that is already first: the settings file is written only
// when the list changes, and a start whose card file does not open still shows the list.
TEST_F(CardFileTest, TheListIsWrittenOnlyWhenItChanges)
{
    // Comparing inode numbers shows a rewrite even when the contents are the same, and does not
    // depend on the resolution of file times.
    const auto settingsFile = [] {
        struct stat st {};
        EXPECT_EQ(stat(TRecentFiles::settingsPath().c_str(), &st), 0);
        return st.st_ino;   // every write puts a new file in its place
    };
    // The last one added comes first, so tables heads the list, and opening it below changes
    // nothing.
    TRecentFiles::add(other.cardsPath);
    TRecentFiles::add(tables.cardsPath);
    const ino_t written = settingsFile();
    const std::vector<std::string> both{"&1 " + tables.cardsPath, "&2 " + other.cardsPath};

    openWindow();
    window.reset();   // the window writes what is pending as it goes
    EXPECT_EQ(settingsFile(), written);
    TRecentFiles::add(tables.cardsPath);
    EXPECT_EQ(settingsFile(), written);

    openWindow(tables.dir + "/NOWHERE.DB");
    ASSERT_FALSE(window->storeReady());
    // A start that fails must neither lose the saved entries nor add the bad path to them.
    EXPECT_EQ(shownRecent(), both);

    // Moving the second entry to the front is a change of order, and that is enough for a write.
    // load() gives the bare paths, without the menu's numbering.
    TRecentFiles::add(other.cardsPath);
    EXPECT_NE(settingsFile(), written);
    EXPECT_EQ(TRecentFiles::load(), (std::vector<std::string>{other.cardsPath, tables.cardsPath}));
}

// After a failed set-up, the File menu's commands on a card file say that none is open,
// once each, and ask nothing; once a card file is opened they work on it.
TEST_F(CardFileTest, ImportExportAndPrintNeedACardFileAndWorkOnTheOneOpened)
{
    const std::string vcf = other.dir + "/one.vcf";
    std::FILE* f = std::fopen(vcf.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // N holds the surname first, so this card is listed as "Dora Dale" after the import.
    std::fputs("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Dale;Dora;;;\r\nTEL:555-1\r\nEND:VCARD\r\n", f);
    std::fclose(f);
    openWindow(tables.dir + "/NOWHERE.DB");
    ASSERT_FALSE(window->storeReady());
    const struct {
        int command;
        const char* caption;
    } commands[] = {{TCardsWindow::cmFileImport, "Import Cards"},
                    {TCardsWindow::cmFileExport, "Export Cards"},
                    {TCardsWindow::cmFilePrintList, "Print Card List"}};
    for (const auto& c : commands) {
        SCOPED_TRACE(c.caption);
        platform.clearRecords();
        choose(c.command);
        ASSERT_EQ(platform.boxes.size(), 1u);
        EXPECT_EQ(platform.boxes[0].text, "No card file is open; open one or make a new one from the File menu");
        EXPECT_EQ(platform.boxes[0].caption, c.caption);
        EXPECT_TRUE(platform.fileDialogs.empty());
        EXPECT_TRUE(platform.modalRuns.empty());
    }
    // Neither the failed start nor the refused commands may leave a new table at the missing path.
    EXPECT_FALSE(std::filesystem::exists(tables.dir + "/NOWHERE.DB"));

    platform.answerNextFileDialog(other.cardsPath);
    choose(TCardsWindow::cmFileOpen);
    ASSERT_TRUE(window->storeReady());
    platform.clearRecords();
    // Import takes a list of files, hence the vector. The modal answer queued next closes the
    // report that follows the import.
    platform.answerNextFileDialog(std::vector<std::string>{vcf});
    platform.scriptNextModal([](wk::Dialog& d) { d.closeWith(wk::idOk); });   // the report
    choose(TCardsWindow::cmFileImport);
    EXPECT_EQ(platform.modalRuns, std::vector<std::string>{"IMPORTREPORT_DLG"});
    // Numbers 1 and 2 are taken, so the imported card gets 3. The first table is checked too, to
    // show that the import went to the file opened last.
    EXPECT_EQ(other.cardsText(), "1 Bob Stone | 2 Cleo Moss | 3 Dora Dale");
    EXPECT_EQ(tables.cardsText(), "1 Anna Smith");
    EXPECT_EQ(text(TCardsWindow::idTotalCards), "3");
    const std::string pdf = other.dir + "/list.pdf";
    // Printing asks for the order first and the printer second, and both answers must be waiting
    // before the command starts.
    platform.scriptNextModal([](wk::Dialog& d) { d.closeWith(wk::idOk); });   // by surname
    platform.answerNextPrint(pdf);
    choose(TCardsWindow::cmFilePrintList);
    EXPECT_TRUE(std::filesystem::exists(pdf));
    EXPECT_EQ(platform.boxes.size(), 0u);
}

}  // namespace
