// Print, Help, Index, About and Exit, reached through their buttons and menu items.
#include "tests/mainwin/windowfixture.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QMenuBar>

namespace {

// Runs the main window's commands by clicking their buttons or by triggering the action named
// "cmd" plus the command's id, then reads what the scripted platform recorded: message boxes, help
// calls and modal dialogs. A dialog's answer is queued before the command, because the dialog runs
// inside the click or trigger. The timer's state is checked as well: it stops for the dialogs that
// work on the store and for leaving the program, but not for Print, Help or About.
class CommandsTest : public WindowTest {
protected:
    void SetUp() override
    {
        tables.addCards({card(1, "Anna", "Smith")});
        openWindow();
        // Drops what opening the window recorded, so that the counts in the tests begin at zero.
        platform.clearRecords();
    }
    void menu(int id)
    {
        auto* action = window->findChild<QAction*>(QStringLiteral("cmd%1").arg(id));
        // A failed ASSERT leaves this helper, not the calling test; it keeps a missing action from
        // being dereferenced.
        ASSERT_NE(action, nullptr) << id;
        action->trigger();
    }
};

TEST_F(CommandsTest, PrintOnlyTellsItsMessage)
{
    click(TCardsWindow::idPrint);
    ASSERT_EQ(platform.boxes.size(), 1u);
    // The message carries its own v3.0, while the title and the About box are checked for v2.0.
    EXPECT_EQ(platform.boxes[0].text, "Not so fast Watson!\nTune into the next version of...\n\nRinglore v3.0");
    EXPECT_EQ(platform.boxes[0].caption, "Ringlore");
    EXPECT_EQ(platform.boxes[0].icon, wk::Icon::exclamation);
    EXPECT_EQ(platform.boxes[0].buttons, wk::Buttons::ok);
    EXPECT_TRUE(platform.modalRuns.empty());
    EXPECT_TRUE(timerRunning());
}

TEST_F(CommandsTest, HelpButtonAndIndexOpenTheHelpIndex)
{
    click(TCardsWindow::idHelp);
    menu(TCardsWindow::cmHelpIndex);
    ASSERT_EQ(platform.helpCalls.size(), 2u);
    // One call comes from the button and one from the menu item, and both must ask for the index.
    for (const auto& call : platform.helpCalls)
        EXPECT_EQ(call.command, wk::HelpCommand::index);
    EXPECT_TRUE(timerRunning());
}

TEST_F(CommandsTest, AboutRunsWithTheTimerGoing)
{
    // Starts false, so the check after the command fails if the dialog never runs.
    bool timerDuringAbout = false;
    std::string line;
    platform.scriptNextModal([&](wk::Dialog& d) {
        timerDuringAbout = timerRunning();
        EXPECT_EQ(d.caption(), "About");
        // The label is searched for by its text, not by an id; if none matches, line stays empty
        // and the later comparison fails.
        for (auto* label : d.findChildren<QLabel*>())
            if (label->text() == "Ringlore v2.0")
                line = label->text().toStdString();
        QTest::mouseClick(d.controlAs<QAbstractButton>(1), Qt::LeftButton);
    });
    menu(TCardsWindow::cmHelpAbout);
    EXPECT_EQ(platform.modalRuns, std::vector<std::string>{"ABOUT_DLG"});
    // 1 is the id of the button clicked in the script, handed back as the dialog's result.
    EXPECT_EQ(platform.modalResults, std::vector<int>{1});
    EXPECT_TRUE(timerDuringAbout);
    EXPECT_EQ(line, "Ringlore v2.0");
    EXPECT_TRUE(timerRunning());
}

TEST_F(CommandsTest, ExitButtonStopsTheTimerAndClosesTheWindow)
{
    click(TCardsWindow::idExit);
    EXPECT_FALSE(timerRunning());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(CommandsTest, FileExitDoesTheSame)
{
    menu(TCardsWindow::cmFileExit);
    EXPECT_FALSE(timerRunning());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(CommandsTest, EscapeLeavesTheWindowOpenAndTheFrameClosesIt)
{
    // Qt's own dialogs close on Escape; this window has to stay open with its timer going.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(timerRunning());
    window->close();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(CommandsTest, AltLetterPressesTheButtonWhoseLetterAMenuTitleShares)
{
    // "&Find" shares its letter with "&File", "&Help" with the Help menu: each press of
    // Alt and the letter runs the button, not only moves the focus or opens the menu.
    QApplication::setActiveWindow(window.get());
    // Two rounds show that a repeated press still runs the button: two presses of F give two find
    // dialogs, two of H two help calls.
    for (int round = 0; round < 2; ++round) {
        QTest::keyClick(window.get(), Qt::Key_F, Qt::AltModifier);
        QTest::keyClick(window.get(), Qt::Key_H, Qt::AltModifier);
    }
    EXPECT_EQ(platform.modalRuns, (std::vector<std::string>{"FINDCARD_DLG", "FINDCARD_DLG"}));
    EXPECT_EQ(platform.helpCalls.size(), 2u);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(timerRunning());
}

TEST_F(CommandsTest, WindowFrameAndMenuBar)
{
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->windowTitle(), "Ringlore v2.0");
    EXPECT_FALSE(window->windowIcon().isNull());
    // File and Help are menus of the one bar, which a screen reader reads whole; Help
    // sits at its right-hand end.
    QMenuBar* bar = window->menuBar();
    ASSERT_NE(bar, nullptr);
    QStringList titles;
    QAction* help = nullptr;
    for (QAction* a : bar->actions()) {
        if (a->menu())
            titles << a->text();
        if (a->text() == "&Help")
            help = a;
    }
    EXPECT_EQ(titles, QStringList({"&File", "&Help"}));
    ASSERT_NE(help, nullptr);
    EXPECT_GT(bar->actionGeometry(help).left(), bar->width() / 2);
    QAccessibleInterface* barIface = QAccessible::queryAccessibleInterface(bar);
    ASSERT_NE(barIface, nullptr);
    QStringList items;
    for (int i = 0; i < barIface->childCount(); ++i)
        items << barIface->child(i)->text(QAccessible::Name);
    // The accessible name lacks the ampersand of the title "&Help".
    EXPECT_TRUE(items.contains("Help")) << items.join(", ").toStdString();
    // "A" is the default button, so Enter presses it.
    auto* a = window->controlAs<QPushButton>(TCardsWindow::idLetterA);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isDefault());
    EXPECT_EQ(window->controlAs<QPushButton>(TCardsWindow::idLetterZ)->text(), "Z");
}

}  // namespace

namespace {

TEST_F(WindowTest, EveryButtonReachesItsResponse)
{
    tables.addCards({card(1, "Anna", "Smith"), card(2, "Bob", "Stone"), card(3, "Zoe", "Young")});
    tables.addTels({tel(1, 2, "555-0202")});
    openWindow();
    // Letter buttons pass their small letter: "Z" finds Zoe, "B" Bob.
    click(TCardsWindow::idLetterZ);
    EXPECT_EQ(text(TCardsWindow::idFirstName), "Zoe");
    // The B button is reached as idLetterA + 1, so the letter ids must stay consecutive.
    click(TCardsWindow::idLetterA + 1);
    EXPECT_EQ(text(TCardsWindow::idFirstName), "Bob");
    EXPECT_EQ(window->lastLetter, 'b');

    // Buttons that open a dialog on the store (each cancelled by the scripted platform).
    struct Case {
        int id;
        const char* dialog;
    };
    const Case cases[] = {{TCardsWindow::idAdd, "ADDCARD_DLG"},
                          {TCardsWindow::idEdit, "ADDCARD_DLG"},
                          {TCardsWindow::idDelete, "DELMSG_DLG"},
                          {TCardsWindow::idFind, "FINDCARD_DLG"},
                          {TCardsWindow::idTelBook, "TELBOOK_DLG"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        platform.clearRecords();
        // Starts true, the opposite of what is expected, so a script that never ran fails the
        // check.
        bool timerDuringDialog = true;
        platform.scriptNextModal([&](wk::Dialog&) { timerDuringDialog = timerRunning(); });
        click(c.id);
        // Stops here if no dialog ran, since the next line reads element 0. The records are
        // cleared for each case, so that element belongs to this click.
        ASSERT_FALSE(platform.modalRuns.empty());
        EXPECT_EQ(platform.modalRuns[0], c.dialog);
        EXPECT_FALSE(timerDuringDialog);
        EXPECT_TRUE(timerRunning());
        EXPECT_TRUE(platform.boxes.empty());
    }
    // Five cancelled dialogs must leave the three cards as they were.
    EXPECT_EQ(tables.cardsText(), "1 Anna Smith | 2 Bob Stone | 3 Zoe Young");
}

}  // namespace
