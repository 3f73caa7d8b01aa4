// The scripted platform: what it records and how it answers.
#include "winkitfixture.h"

#include "winkit/dialog.h"

#include <QPushButton>

using wk::Dialog;
using wk::ScriptedPlatform;

namespace {

using ScriptedTest = WinkitTest;

TEST_F(ScriptedTest, RecordsAndAnswersBoxesBeepsKeysAndHelp)
{
    Dialog owner(nullptr, "WKTEST_PLAIN");
    // The answer serves one box only. The two boxes after it get the default: yes for a yes/no
    // box, OK for a plain one.
    scripted.answerNextBox(wk::idNo);
    // The owner given is a control inside the dialog, yet the box is recorded under the name of
    // the dialog's template.
    EXPECT_EQ(wk::messageBox(owner.control(101), "Sure?\nReally", "Delete", wk::Buttons::yesNo,
                             wk::Icon::question), wk::idNo);
    EXPECT_EQ(wk::messageBox(nullptr, "Again?", "Q", wk::Buttons::yesNo), wk::idYes);
    EXPECT_EQ(wk::messageBox(nullptr, "Done", "Ringlore"), wk::idOk);
    // An assertion, because the lines below index into the vector and must not run if it is
    // shorter.
    ASSERT_EQ(scripted.boxes.size(), 3u);
    const ScriptedPlatform::Box& first = scripted.boxes[0];
    EXPECT_EQ(first.text, "Sure?\nReally");
    EXPECT_EQ(first.caption, "Delete");
    EXPECT_EQ(first.buttons, wk::Buttons::yesNo);
    EXPECT_EQ(first.icon, wk::Icon::question);
    EXPECT_EQ(first.ownerResource, "WKTEST_PLAIN");
    EXPECT_EQ(scripted.boxes[1].ownerResource, "");

    wk::beep();
    wk::beep();
    EXPECT_EQ(scripted.beeps, 2);
    EXPECT_FALSE(wk::keyDown(wk::Key::control));
    // The test sets the state of the key itself; no key event is involved.
    scripted.shift = true;
    EXPECT_TRUE(wk::keyDown(wk::Key::shift));
    wk::help(&owner, wk::HelpCommand::context, 1004);
    wk::help(&owner, wk::HelpCommand::index);
    ASSERT_EQ(scripted.helpCalls.size(), 2u);
    EXPECT_EQ(scripted.helpCalls[0].command, wk::HelpCommand::context);
    EXPECT_EQ(scripted.helpCalls[0].context, 1004);
    EXPECT_EQ(scripted.helpCalls[1].command, wk::HelpCommand::index);

    // Empties the records, so that a later part of a test can count from zero.
    scripted.clearRecords();
    EXPECT_TRUE(scripted.boxes.empty());
    EXPECT_EQ(scripted.beeps, 0);
}

TEST_F(ScriptedTest, NestedModalRunsTakeTheFollowingScripts)
{
    Dialog outer(nullptr, "WKTEST_DLG");
    std::vector<std::string> order;
    // Runs inside the outer dialog's execute, so the inner modal run starts while the outer one is
    // still open.
    outer.onCommand(170, [&] {
        Dialog inner(&outer, "WKTEST_PLAIN");
        order.push_back("inner result " + std::to_string(inner.execute()));
    });
    // Both scripts are queued before either dialog runs. They are taken in the order the runs
    // begin, so the first goes to the outer dialog and the second to the inner one.
    scripted.scriptNextModal([&](Dialog& d) {
        order.push_back("outer script");
        // The click returns only when the inner run is over. That is why the inner result is in
        // the list before the next line closes the outer dialog.
        d.controlAs<QPushButton>(170)->click();
        d.controlAs<QPushButton>(1)->click();
    });
    scripted.scriptNextModal([&](Dialog& d) {
        order.push_back("inner script");
        d.closeWith(5);
    });
    EXPECT_EQ(outer.execute(), wk::idOk);
    EXPECT_EQ(order, (std::vector<std::string>{"outer script", "inner script", "inner result 5"}));
    EXPECT_EQ(scripted.modalRuns, (std::vector<std::string>{"WKTEST_DLG", "WKTEST_PLAIN"}));
    // Results stand in the order the runs began, matching modalRuns: the outer 1 comes first
    // although the inner run ended first with 5.
    EXPECT_EQ(scripted.modalResults, (std::vector<int>{1, 5}));

    // A run with no script is cancelled at once and never shown.
    Dialog unscripted(nullptr, "WKTEST_PLAIN");
    EXPECT_EQ(unscripted.execute(), wk::idCancel);
    EXPECT_EQ(scripted.modalResults.back(), wk::idCancel);
}

// A plain TEST, because the fixture already holds a scripted platform and would hide the change
// from the desktop one.
TEST(ScriptedInstall, InstallsForItsLifetime)
{
    // The address is kept to show that the same platform object is back in place once the scripted
    // one is destroyed.
    wk::Platform* desktop = &wk::platform();
    {
        ScriptedPlatform s;
        EXPECT_EQ(&wk::platform(), &s);
    }
    EXPECT_EQ(&wk::platform(), desktop);
}

}  // namespace
