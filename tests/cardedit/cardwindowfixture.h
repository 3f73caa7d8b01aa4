// The main window on a fresh pair of tables on either engine, for Add and Edit beside
// another user; no top-level widget outlives a test.
#pragma once

#include "mainwin/cardswindow.h"
#include "tests/cardedit/cardeditfixture.h"
#include "tests/support/enginetables.h"

class CardWindowTest : public ::testing::TestWithParam<Engine> {
protected:
    void TearDown() override
    {
        window.reset();
        expectNoWidgetLeft();
    }
    void openWindow()
    {
        window = std::make_unique<TCardsWindow>(CardFile(tables->cardsPath));
        window->showModeless();
        platform.clearRecords();
    }
    // In the card dialog: the directory's Add, answered in the telephone number dialog.
    void addEntry(TCardDialog& d, const char* number, const char* description, char kind)
    {
        platform.scriptNextModal(telNoInput(number, description, kind));
        click(d, TCardDialog::idAddEntry);
    }

    HookedPlatform platform;
    std::unique_ptr<CardTables> tables = makeTables(GetParam());
    std::unique_ptr<TCardsWindow> window;
};
