#include "app/cardsapp.h"

#include "mainwin/cardswindow.h"
#include "tests/support/tablefixture.h"
#include "winkit/helpviewer.h"
#include "winkit/scriptedplatform.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(CardsApp, RunsTheMainWindowUntilItCloses)
{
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
    QTimer::singleShot(0, [&] {
        TCardsWindow* w = app.mainWindow();
        ASSERT_NE(w, nullptr);
        parentless = w->parentWidget() == nullptr && w->resourceName() == "MAINWIN_DLG" && w->isVisible();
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
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        stuck = true;
        QApplication::quit();
    });
    watchdog.start(5000);
    EXPECT_EQ(app.run(), 0);
    unsetenv("RINGLORE_HELP");
    EXPECT_TRUE(viewerShown);
    EXPECT_FALSE(stuck) << "the run went on after the main window had closed";
    EXPECT_EQ(wk::HelpViewer::instance(), nullptr);
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

}  // namespace
