// Responses, modal runs and their results, the set-up step and the window timer.
#include "winkitfixture.h"

#include "winkit/dialog.h"
#include "winkit/listbox.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <vector>

using wk::Dialog;
using wk::Notification;

namespace {

using DialogTest = WinkitTest;

// Drives dialogs built from templates by clicks, keys and triggered actions, and checks which
// bound responses run and what execute() returns. Modal runs go through the scripted platform of
// the fixture: the step given to scriptNextModal acts on the shown dialog as a user would, so it
// must be set before execute(). A run that its step leaves open comes back as a cancel.
TEST_F(DialogTest, ButtonsAndMenuItemsReachResponsesByIdentifier)
{
    Dialog d(nullptr, "WKTEST_DLG");
    std::vector<int> ran;
    d.onCommand(170, [&] { ran.push_back(170); });
    d.onCommand(310, [&] { ran.push_back(310); });
    d.onCommand(602, [&] { ran.push_back(602); });
    d.controlAs<QPushButton>(170)->click();
    // A menu item's action is found by its object name, "cmd" followed by its command identifier.
    auto* exit = d.findChild<QAction*>("cmd310");
    auto* about = d.findChild<QAction*>("cmd602");
    ASSERT_NE(exit, nullptr);
    ASSERT_NE(about, nullptr);
    exit->trigger();
    about->trigger();
    EXPECT_EQ(ran, (std::vector<int>{170, 310, 602}));
}

TEST_F(DialogTest, CheckBoxAndListBoxNotify)
{
    Dialog d(nullptr, "WKTEST_DLG");
    d.show();
    d.activateWindow();
    // Focus moves only within an active window, and the killFocus count below depends on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    std::vector<Notification> list;
    int checkNotes = 0, checkCommands = 0;
    d.onNotify(130, [&](Notification n) { list.push_back(n); });
    d.onNotify(120, [&](Notification) { ++checkNotes; });
    d.onCommand(120, [&] { ++checkCommands; });
    // One click reaches both kinds of response, the notification and the command, once each.
    QTest::mouseClick(d.control(120), Qt::LeftButton);
    EXPECT_TRUE(d.isChecked(120));
    EXPECT_EQ(checkNotes, 1);
    EXPECT_EQ(checkCommands, 1);

    wk::ListBox* box = d.listBox(130);
    box->addString("Beta", 2);
    box->addString("Alpha", 1);
    box->setSelIndex(1);   // the program's own selection: no notification
    EXPECT_TRUE(list.empty());
    box->setFocus();
    // A double click on a line, with no click before it, selects and notifies both.
    QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, box->visualItemRect(box->item(0)).center());
    // Taking the focus away from the list is what causes its single killFocus.
    d.controlAs<QLineEdit>(101)->setFocus();
    EXPECT_EQ(d.selectedIndex(130), 0);
    const auto count = [&](Notification n) { return std::count(list.begin(), list.end(), n); };
    EXPECT_EQ(count(Notification::selChange), 1);
    EXPECT_EQ(count(Notification::dblClick), 1);
    EXPECT_EQ(count(Notification::killFocus), 1);
    d.hide();
}

// What a modal run returns for a key or a close, with and without bound responses.
struct KeyCase {
    const char* what;
    // Runs inside the modal run, once the dialog is shown.
    std::function<void(Dialog&)> act;
    int result;
};

TEST_F(DialogTest, EscapeAndCloseCancelEnterPressesTheDefaultButton)
{
    const std::vector<KeyCase> cases = {
        {"Escape", [](Dialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, wk::idCancel},
        {"close", [](Dialog& d) { d.close(); }, wk::idCancel},
        {"Cancel button", [](Dialog& d) { d.controlAs<QPushButton>(2)->click(); }, wk::idCancel},
        {"Enter in an edit", [](Dialog& d) {
             d.control(101)->setFocus();
             QTest::keyClick(d.control(101), Qt::Key_Return);
         }, wk::idOk},
        {"Enter on a button", [](Dialog& d) {
             // The focused button takes Enter ahead of the default one: button 2 has the focus, so
             // the result is idCancel and not the idOk of button 1.
             auto* b = d.controlAs<QPushButton>(2);
             b->setFocus();
             QTest::keyClick(b, Qt::Key_Return);
         }, wk::idCancel},
        {"nothing", [](Dialog&) {}, wk::idCancel},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh dialog for each case, so that no result or focus carries over from the one
        // before.
        Dialog d(nullptr, "WKTEST_DLG");
        scripted.scriptNextModal([&](Dialog& shown) {
            EXPECT_TRUE(shown.isVisible());
            c.act(shown);
        });
        EXPECT_EQ(d.execute(), c.result);
        EXPECT_FALSE(d.isVisible());
    }
    // Without a default button, Enter is command 1.
    Dialog plain(nullptr, "WKTEST_PLAIN");
    int ok = 0;
    // The number given to closeWith is what execute() returns, so 7 shows that this response ended
    // the run and not a default.
    plain.onCommand(1, [&] { ++ok; plain.closeWith(7); });
    scripted.scriptNextModal([](Dialog& d) { QTest::keyClick(d.control(101), Qt::Key_Enter); });
    EXPECT_EQ(plain.execute(), 7);
    EXPECT_EQ(ok, 1);
}

TEST_F(DialogTest, BoundOkAndCancelReplaceTheDefaults)
{
    Dialog d(nullptr, "WKTEST_DLG");
    int cancels = 0;
    d.onCommand(2, [&] { ++cancels; });   // refuses to close
    d.onCommand(1, [&] { d.closeWith(1); });
    // Escape and close() both arrive as command 2, whose response leaves the dialog open, hence
    // two cancels. Only the click on button 1 then ends the run, with 1.
    scripted.scriptNextModal([&](Dialog& shown) {
        QTest::keyClick(&shown, Qt::Key_Escape);
        shown.close();
        EXPECT_TRUE(shown.isVisible());
        EXPECT_FALSE(shown.hasEnded());
        shown.controlAs<QPushButton>(1)->click();
    });
    EXPECT_EQ(d.execute(), 1);
    EXPECT_EQ(cancels, 2);
}

// Records how often setupWindow runs and whether the window was visible then, and can end the
// dialog from within it.
class SetupDialog : public Dialog {
public:
    SetupDialog(bool endInSetup) : Dialog(nullptr, "WKTEST_PLAIN"), endInSetup_(endInSetup) {}
    void setupWindow() override
    {
        ++setups;
        visibleInSetup = isVisible();
        if (endInSetup_)
            closeWith(2);
    }
    int setups = 0;
    // Starts as true, so that a false afterwards proves setupWindow has run and found the window
    // hidden.
    bool visibleInSetup = true;

private:
    bool endInSetup_;
};

TEST_F(DialogTest, SetupRunsOnceAndEndingInItSkipsTheRun)
{
    SetupDialog normal(false);
    // With no step scripted, the run ends at once as a cancel.
    EXPECT_EQ(normal.execute(), wk::idCancel);
    EXPECT_EQ(normal.execute(), wk::idCancel);
    // Two runs of one object share a single set-up: setups stays at 1 while modalRuns grows to 2.
    EXPECT_EQ(normal.setups, 1);
    EXPECT_FALSE(normal.visibleInSetup);
    EXPECT_EQ(scripted.modalRuns.size(), 2u);

    // The two runs above must be forgotten first, or modalRuns could not be empty below.
    scripted.clearRecords();
    SetupDialog ended(true);
    // closeWith(2) during set-up gives the result, 2 being idCancel; the platform is never asked
    // for a run and the window never appears.
    EXPECT_EQ(ended.execute(), wk::idCancel);
    EXPECT_EQ(ended.setups, 1);
    EXPECT_TRUE(scripted.modalRuns.empty());
    EXPECT_FALSE(ended.isVisible());

    SetupDialog mainWindow(false);
    // The modeless way in performs the set-up as well, before the window is seen.
    mainWindow.showModeless();
    EXPECT_TRUE(mainWindow.isVisible());
    EXPECT_EQ(mainWindow.setups, 1);
    mainWindow.closeWith(1);   // a modeless window closes
    EXPECT_FALSE(mainWindow.isVisible());
    EXPECT_TRUE(mainWindow.hasEnded());
}

TEST_F(DialogTest, TimerStartsTicksAndStops)
{
    Dialog d(nullptr, "WKTEST_PLAIN");
    int ticks = 0;
    d.onTimer([&] { ++ticks; });
    EXPECT_FALSE(d.timerRunning(1));
    EXPECT_EQ(d.setTimer(1, 1000), 1);
    EXPECT_TRUE(d.timerRunning(1));
    d.killTimer(1);
    EXPECT_FALSE(d.timerRunning(1));
    // An identifier can be started again after killTimer, here with a period of 5 ms in place of
    // 1000.
    EXPECT_EQ(d.setTimer(1, 5), 1);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 2, 2000);
    d.killTimer(1);
    const int seen = ticks;
    // Six periods of 5 ms: a timer still running would have ticked by now.
    QTest::qWait(30);
    EXPECT_EQ(ticks, seen);
}

TEST_F(DialogTest, TextsOfEditsButtonsAndCaptionAreUtf8)
{
    Dialog d(nullptr, "WKTEST_DLG");
    // Nine characters but 14 bytes of UTF-8, so a limit that counted bytes would cut it in control
    // 102.
    const std::string text = "Zoë Ång 📞";   // within the notes edit's ten characters
    for (int id : {101, 102, 103, 170}) {
        d.setControlText(id, text);
        EXPECT_EQ(d.controlText(id), text) << id;
    }
    d.setCaption("Edit Card – ü");
    EXPECT_EQ(d.caption(), "Edit Card – ü");
    // Identifier 0 means the window itself, whose text is its caption.
    EXPECT_EQ(d.controlText(0), "Edit Card – ü");
    d.enableControl(170, false);
    EXPECT_FALSE(d.isControlEnabled(170));
}

}  // namespace
