// The main window on a fresh pair of tables, with the scripted platform answering for
// the user; every test ends with the window gone and no top-level widget left.
#pragma once

#include "mainwin/cardswindow.h"
#include "tests/support/enginetables.h"
#include "tests/support/tablefixture.h"
#include "winkit/scriptedplatform.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

inline CardRow card(std::int32_t no, const std::string& first, const std::string& surname)
{
    return cardRow(no, first, surname);
}

inline TelRow tel(std::int16_t entryNo, std::int32_t cardNo, const std::string& number)
{
    return telRow(entryNo, cardNo, number);
}

// Ticks the window as its timer does until seen() holds, for at most two seconds: the
// server tells of another's commit a little after it, a table file at once.
inline bool tickUntil(TCardsWindow& window, const std::function<bool()>& seen)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        window.RefreshTick();
        if (seen())
            return true;
        if (std::chrono::steady_clock::now() > until)
            return false;
        QTest::qWait(5);
    }
}

template <class Base>
class WindowFixture : public Base {
protected:
    void TearDown() override
    {
        window.reset();
        EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
    }

    virtual const std::string& cardsPath() const = 0;

    // Makes and sets up the main window on the cards table at path (default: ours).
    void openWindow(const std::string& path = {})
    {
        window = std::make_unique<TCardsWindow>(CardFile(path.empty() ? cardsPath() : path));
        window->showModeless();
    }
    std::string text(int id) const { return window->controlText(id); }
    void click(int id) { QTest::mouseClick(window->controlAs<QAbstractButton>(id), Qt::LeftButton); }
    // Moves the letter cursor n cards on from the first and shows that card.
    void showNth(int n)
    {
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(window->letterCursor.gotoNext(), stOk);
        window->ShowCard(window->letterCursor);
    }
    bool timerRunning() const { return window->timerRunning(TCardsWindow::refreshTimerId); }

    wk::ScriptedPlatform platform;
    std::unique_ptr<TCardsWindow> window;
};

class WindowTest : public WindowFixture<::testing::Test> {
protected:
    const std::string& cardsPath() const override { return tables.cardsPath; }
    TableDir tables;
};

// The window on either engine, beside another user in a process of its own.
class TwoUserWindowTest : public WindowFixture<::testing::TestWithParam<Engine>> {
protected:
    const std::string& cardsPath() const override { return tables->cardsPath; }

    bool tickUntil(const std::function<bool()>& seen) { return ::tickUntil(*window, seen); }

    std::unique_ptr<CardTables> tables = makeTables(GetParam());
};
