// The main window on a small pair of tables, driven through its real buttons with the
// scripted platform answering for the user; no top-level widget outlives a test.
#pragma once

#include "mainwin/cardswindow.h"
#include "store/engine/bstatus.h"
#include "tests/support/tablefixture.h"
#include "winkit/listbox.h"
#include "winkit/scriptedplatform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The lines of a list box, in their order.
inline std::vector<std::string> listLines(const wk::ListBox* list)
{
    std::vector<std::string> lines;
    for (int i = 0; list && i < list->count(); ++i)
        lines.push_back(list->itemText(i));
    return lines;
}

inline void clickButton(wk::Dialog& d, int id)
{
    auto* button = d.controlAs<QAbstractButton>(id);
    ASSERT_NE(button, nullptr) << "no button " << id;
    button->click();
}

class SearchWindowTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty())
            << QApplication::topLevelWidgets().size() << " top-level widget(s) left";
    }

    void openWindow()
    {
        window = std::make_unique<TCardsWindow>(CardFile(tables.cardsPath));
        window->showModeless();
    }

    void click(int id) { clickButton(*window, id); }
    // A letter button, a to z.
    void press(char letter) { click(TCardsWindow::idLetterA + (letter - 'a')); }
    void checkRadio(int id) { click(id); }
    std::string text(int id) const { return window->controlText(id); }
    std::int32_t shown() const { return window->shownCardNo; }
    std::string counter() const { return text(TCardsWindow::idTotalHits); }

    // Captions of the message boxes shown since the last clearRecords.
    std::vector<std::string> boxCaptions() const
    {
        std::vector<std::string> out;
        for (const auto& b : platform.boxes)
            out.push_back(b.caption);
        return out;
    }

    wk::ScriptedPlatform platform;
    TableDir tables;
    std::unique_ptr<TCardsWindow> window;
};
