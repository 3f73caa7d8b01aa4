// The desktop help: the viewer on the help file, and a clear message when it is missing.
#include "winkitfixture.h"

#include "winkit/dialog.h"
#include "winkit/helpviewer.h"

#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>

#include <cstdlib>

namespace {

// Clears what a help test leaves in the process, so each test starts without a viewer and without
// a help path set.
class HelpTest : public WinkitTest {
protected:
    void TearDown() override
    {
        // The viewer stays open after showHelp returns, so it has to be closed before the base
        // TearDown, which delivers the deferred deletes and then fails on a top-level widget that
        // is left.
        wk::closeHelpViewer();
        // The environment belongs to the process, not to the test: a path left here would still be
        // set when the next test runs.
        unsetenv("RINGLORE_HELP");
        WinkitTest::TearDown();
    }
};

TEST_F(HelpTest, MissingHelpFileGivesAClearMessage)
{
    QTemporaryDir dir;
    // The temporary directory is new and empty, so this path names a file that does not exist.
    const QString missing = dir.filePath("RINGLORE.HLP");
    setenv("RINGLORE_HELP", missing.toLocal8Bit().constData(), 1);
    wk::Dialog owner(nullptr, "WKTEST_PLAIN");
    wk::showHelp(&owner, wk::HelpCommand::context, 1009);
    ASSERT_EQ(scripted.boxes.size(), 1u);
    const auto& box = scripted.boxes[0];
    EXPECT_EQ(box.caption, "Help");
    EXPECT_EQ(box.icon, wk::Icon::exclamation);
    EXPECT_EQ(box.ownerResource, "WKTEST_PLAIN");
    // Searching backwards from position 0 can match only at the start, so this checks a prefix;
    // the path that was tried is looked for separately below.
    EXPECT_EQ(box.text.rfind("Cannot open the help file RINGLORE.HLP.\nIt was looked for in:", 0), 0u);
    EXPECT_NE(box.text.find(missing.toStdString()), std::string::npos);
    EXPECT_EQ(wk::HelpViewer::instance(), nullptr);

    // A directory by that name is no help file either.
    setenv("RINGLORE_HELP", dir.path().toLocal8Bit().constData(), 1);
    wk::showHelp(nullptr, wk::HelpCommand::index, 0);
    // The records are not cleared in between, so the second failure makes the count two.
    EXPECT_EQ(scripted.boxes.size(), 2u);
}

TEST_F(HelpTest, ViewerOpensTheFileAtATopicAndIsReused)
{
    setenv("RINGLORE_HELP", RINGLORE_HELP_SOURCE, 1);
    wk::showHelp(nullptr, wk::HelpCommand::index, 0);
    EXPECT_TRUE(scripted.boxes.empty());
    // The pointer is kept to show below that later calls reuse this viewer instead of making
    // another.
    wk::HelpViewer* viewer = wk::HelpViewer::instance();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->topic(), "index");
    EXPECT_NE(viewer->browser()->toPlainText().indexOf("Find Card"), -1);
    if (const QString dir = qEnvironmentVariable("WINKIT_SNAPSHOTS"); !dir.isEmpty())
        viewer->grab().save(dir + "/help.png");
    // Each context number must become the topic's name and also exist in the document as an
    // anchor: 1009 needs name="1009" in the HTML.
    for (int context : {1001, 1004, 1008, 1009}) {
        wk::showHelp(nullptr, wk::HelpCommand::context, context);
        EXPECT_EQ(wk::HelpViewer::instance(), viewer);
        EXPECT_EQ(viewer->topic(), QString::number(context));
        EXPECT_TRUE(viewer->browser()->document()->toHtml().contains(
            QStringLiteral("name=\"%1\"").arg(context))) << context;
    }
}

TEST_F(HelpTest, EveryTopicOpensAtTheTopOfTheView)
{
    // The last topic of the file too: its heading, not the end of the topic before it,
    // is the first thing the reader sees.
    setenv("RINGLORE_HELP", RINGLORE_HELP_SOURCE, 1);
    // The order goes up to 1009 and back to 1004, so topics are also reached from one with a
    // higher number.
    const std::pair<int, const char*> topics[] = {
        {1001, "Adding and editing a card"}, {1009, "Entering a telephone number"},
        {1004, "Finding cards"}, {1008, "The list of names"}};
    for (const auto& [context, heading] : topics) {
        wk::showHelp(nullptr, wk::HelpCommand::context, context);
        QTextBrowser* browser = wk::HelpViewer::instance()->browser();
        // Lets pending layout and scrolling finish before a position in the view is read.
        QCoreApplication::processEvents();
        // The point is in viewport coordinates, so near the top left corner it finds the first
        // paragraph in sight, whose whole text must be the heading.
        const QString top = browser->cursorForPosition(QPoint(10, 10)).block().text();
        EXPECT_EQ(top.toStdString(), heading) << context;
    }
}

}  // namespace
