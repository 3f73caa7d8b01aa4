// The card dialog and the telephone number dialog on a fresh pair of tables, driven
// through their real controls while the scripted platform answers for the user. No
// top-level widget outlives a test.
#pragma once

#include "cardedit/carddialog.h"
#include "cardedit/telnodialog.h"
#include "store/engine/bcursor.h"
#include "store/engine/bdatabase.h"
#include "store/engine/bengine.h"
#include "store/engine/brecord.h"
#include "store/cards/telno.h"
#include "tests/support/tablefixture.h"
#include "winkit/listbox.h"
#include "winkit/scriptedplatform.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The scripted platform, with a hook that runs when a message box is shown, before it
// is answered: the one moment inside OK at which a test can act as another user.
class HookedPlatform : public wk::ScriptedPlatform {
public:
    std::function<void(const std::string& text)> onBox;

    int messageBox(QWidget* owner, const std::string& text, const std::string& caption,
                   wk::Buttons buttons, wk::Icon icon) override
    {
        if (onBox) {
            const auto hook = onBox;
            hook(text);
        }
        return ScriptedPlatform::messageBox(owner, text, caption, buttons, icon);
    }
};

inline std::unique_ptr<TTelNo> telEntry(const std::string& number, char kind,
                                        const std::string& description = {})
{
    auto e = std::make_unique<TTelNo>();
    e->number = number;
    e->kind = kind;
    e->description = description;
    return e;
}

// Kind radio button of a kind letter.
inline int kindButton(char kind)
{
    switch (kind) {
    case 'f': return TTelNoDialog::idFax;
    case 'e': return TTelNoDialog::idEmail;
    case 'o': return TTelNoDialog::idOther;
    default: return TTelNoDialog::idVoice;
    }
}

inline void click(wk::Dialog& d, int id)
{
    auto* button = d.controlAs<QAbstractButton>(id);
    ASSERT_NE(button, nullptr) << "no button " << id;
    ASSERT_TRUE(button->isEnabled()) << "button " << id << " is disabled";
    button->click();
}

// Key presses that type text, one per character (QTest's own typing knows only ASCII).
inline void typeText(QWidget* w, const std::string& text)
{
    const QString s = QString::fromStdString(text);
    for (int i = 0; i < s.size(); ++i) {
        const int n = s[i].isHighSurrogate() && i + 1 < s.size() ? 2 : 1;
        const QString ch = s.mid(i, n);
        i += n - 1;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, ch);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, ch);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

// Types text into an edit as a person would (the edit's limit applies), replacing what
// it held.
inline void typeInto(wk::Dialog& d, int id, const std::string& text)
{
    QWidget* w = d.control(id);
    ASSERT_NE(w, nullptr) << "no control " << id;
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->clear();
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->clear();
    w->setFocus();
    typeText(w, text);
}

// Sets an edit's whole text as an assistive tool does, through its accessible interface.
inline void setByTool(wk::Dialog& d, int id, const std::string& text)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(d.control(id));
    ASSERT_NE(iface, nullptr) << "no accessible control " << id;
    iface->setText(QAccessible::Value, QString::fromStdString(text));
}

// What the user does in the telephone number dialog: types what is given (nullptr
// leaves an edit as it is), picks the kind (0 leaves it) and presses OK.
inline wk::ScriptedPlatform::ModalScript telNoInput(const char* number, const char* description,
                                                     char kind)
{
    const std::string n = number ? number : "";
    const std::string d = description ? description : "";
    const bool setNumber = number != nullptr, setDescription = description != nullptr;
    return [=](wk::Dialog& dialog) {
        if (setNumber)
            typeInto(dialog, TTelNoDialog::idNumber, n);
        if (setDescription)
            typeInto(dialog, TTelNoDialog::idDescription, d);
        if (kind)
            click(dialog, kindButton(kind));
        click(dialog, wk::idOk);
    };
}

inline std::vector<std::string> listLines(const wk::ListBox* list)
{
    std::vector<std::string> lines;
    for (int i = 0; list && i < list->count(); ++i)
        lines.push_back(list->itemText(i));
    return lines;
}

inline std::string lineOf(const std::string& number, char kind, const std::string& description = {})
{
    return FormatEntry(*telEntry(number, kind, description));
}

// At a test's end, once what was closed has been deleted: no top-level widget is left.
inline void expectNoWidgetLeft()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty())
        << QApplication::topLevelWidgets().size() << " top-level widget(s) left";
}

class CardEditTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        platform.onBox = nullptr;
        closeStore();
        expectNoWidgetLeft();
    }

    // The main window's store objects, as the dialog borrows them.
    void openStore()
    {
        engine = std::make_unique<BEngine>(bEngineShared);
        database = std::make_unique<BDatabase>(engine.get());
        cursor = std::make_unique<BCursor>(database.get(), tables.cardsPath.c_str(), 0, 0);
        ASSERT_EQ(cursor->status, stOk);
    }
    void closeStore()
    {
        cursor.reset();
        database.reset();
        engine.reset();
    }

    // Puts the cursor on card cardNo, as the main window has it before Edit.
    void placeOn(std::int32_t cardNo)
    {
        if (!cursor)
            openStore();
        ASSERT_EQ(cursor->refresh(), stOk);
        BRecord key(cursor.get());
        ASSERT_EQ(key.putField(1, cardNo), stOk);
        ASSERT_EQ(cursor->searchIndex(&key, searchFirst, 1), stOk);
        ASSERT_EQ(cursor->getRecord(), stOk);
    }
    std::int32_t cursorCardNo()
    {
        if (cursor->getRecord() != stOk)
            return -1;
        std::int32_t no = -1;
        int blank = 0;
        return cursor->ownRecord->getField(1, no, blank) == stOk ? no : -1;
    }

    // Runs the card dialog (editMode 0 adds, 1 edits the card under the cursor) with the
    // script as the user; returns its result.
    int runCardDialog(int editMode, std::function<void(TCardDialog&)> script)
    {
        if (!cursor)
            openStore();
        platform.scriptNextModal([script](wk::Dialog& d) { script(static_cast<TCardDialog&>(d)); });
        TCardDialog dialog(nullptr, "ADDCARD_DLG", engine.get(), database.get(), cursor.get(), telPath, editMode);
        return dialog.execute();
    }

    // In the card dialog: the directory's Add, answered in the telephone number dialog.
    void addEntry(TCardDialog& d, const char* number, const char* description, char kind)
    {
        platform.scriptNextModal(telNoInput(number, description, kind));
        click(d, TCardDialog::idAddEntry);
    }
    // Selects a line as the user does, so that the list notifies the dialog.
    static void select(TCardDialog& d, int line) { d.directoryList->setCurrentRow(line); }

    std::vector<std::string> captions() const
    {
        std::vector<std::string> out;
        for (const auto& b : platform.boxes)
            out.push_back(b.caption);
        return out;
    }

    HookedPlatform platform;
    TableDir tables;
    // The telephone table the card dialog is handed: the one beside the cursor's table.
    std::string telPath = tables.telPath;
    std::unique_ptr<BEngine> engine;
    std::unique_ptr<BDatabase> database;
    std::unique_ptr<BCursor> cursor;
};
