#include "app/cardsapp.h"

#include "app/cardspath.h"
#include "mainwin/cardswindow.h"
#include "tests/support/tablefixture.h"
#include "winkit/scriptedplatform.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(CardsApp, RunsTheMainWindowUntilItCloses)
{
    wk::ScriptedPlatform platform;
    TableDir tables;
    CardRow r;
    r.cardNo = 1;
    r.firstName = "Anna";
    tables.addCards({r});
    cardsPath = tables.cardsPath;

    TCardsApp app("Ringlore v1.0");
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

}  // namespace
