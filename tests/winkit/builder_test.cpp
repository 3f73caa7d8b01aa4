// The generic builder: every control kind from one template, placed from dialog units.
#include "winkitfixture.h"

#include "winkit/bitmapbutton.h"
#include "winkit/dialog.h"
#include "winkit/dialogunits.h"
#include "winkit/listbox.h"
#include "winkit/shadepanel.h"
#include "winkit/textlimit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>

using wk::Dialog;

namespace {

// Types text as key presses carrying it (QTest's key clicks know only ASCII).
void typeText(QWidget* w, const QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        const int n = text[i].isHighSurrogate() ? 2 : 1;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.mid(i, n));
        QApplication::sendEvent(w, &press);
        i += n - 1;
    }
}

using BuilderTest = WinkitTest;

TEST_F(BuilderTest, BuildsEveryKindWithIdsTextsAndNames)
{
    Dialog d(nullptr, "WKTEST_DLG");
    EXPECT_EQ(d.caption(), "Every Kind");
    EXPECT_NE(d.controlAs<QLineEdit>(101), nullptr);
    EXPECT_NE(d.controlAs<QPlainTextEdit>(102), nullptr);
    EXPECT_NE(d.controlAs<QLabel>(103), nullptr);
    EXPECT_NE(d.controlAs<QRadioButton>(110), nullptr);
    EXPECT_NE(d.controlAs<QCheckBox>(120), nullptr);
    ASSERT_NE(d.listBox(130), nullptr);
    EXPECT_TRUE(d.listBox(130)->isSorted());
    EXPECT_NE(d.controlAs<QComboBox>(140), nullptr);
    EXPECT_NE(d.controlAs<wk::BitmapButton>(150), nullptr);
    EXPECT_NE(d.controlAs<QLabel>(160), nullptr);
    ASSERT_NE(d.controlAs<QPushButton>(1), nullptr);
    EXPECT_TRUE(d.controlAs<QPushButton>(1)->isDefault());
    EXPECT_FALSE(d.controlAs<QPushButton>(2)->isDefault());
    EXPECT_EQ(d.control(999), nullptr);
    EXPECT_EQ(d.control(170)->objectName(), "ctl170");
    EXPECT_EQ(d.controlText(1), "&Ok");
    EXPECT_EQ(d.controlText(104), "Tom & Jerry");   // no prefix: '&' shown as it is

    // Accessible names: buttons without '&' or their "name"; edits from their label.
    EXPECT_EQ(d.control(2)->accessibleName(), "Cancel");
    EXPECT_EQ(d.control(150)->accessibleName(), "Telephone directory");
    EXPECT_EQ(d.control(101)->accessibleName(), "Tel. Number");
    EXPECT_EQ(d.control(102)->accessibleName(), "Notes");
    EXPECT_EQ(d.control(110)->accessibleName(), "Voice");
    EXPECT_EQ(d.control(120)->accessibleName(), "Browse All Cards");
    // A value static is named by its value and described by its label.
    EXPECT_EQ(d.control(103)->accessibleDescription(), "Surname");
    d.setControlText(103, "Smith");
    EXPECT_EQ(d.control(103)->accessibleName(), "Smith");
    EXPECT_EQ(d.controlText(103), "Smith");

    // The mnemonic of a static goes to the control after it.
    const QList<QLabel*> labels = d.findChildren<QLabel*>();
    const auto label = std::find_if(labels.begin(), labels.end(),
                                    [](QLabel* l) { return l->text() == "&Tel. Number:"; });
    ASSERT_NE(label, labels.end());
    EXPECT_EQ((*label)->buddy(), d.control(101));
}

TEST_F(BuilderTest, PlacesControlsFromDialogUnitsOfTheTemplateFont)
{
    Dialog d(nullptr, "WKTEST_DLG");
    QFont font;
    font.setFamily("Sans Serif");
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    const QFontMetrics fm(font);
    const int avg = (fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") + 26) / 52;
    const int height = fm.height();
    const auto px = [&](int du) { return du * avg / 4; };
    const auto py = [&](int du) { return du * height / 8; };

    // Edit 101 at 51,8 191x12.
    const QRect r = d.control(101)->geometry();
    EXPECT_EQ(r.x(), px(51));
    EXPECT_EQ(r.y(), py(8));
    EXPECT_EQ(r.width(), px(51 + 191) - px(51));
    EXPECT_EQ(r.height(), py(8 + 12) - py(8));

    // List box 130 at 8,110 190x40: whole lines only, as tall as fits in the template's box.
    auto* list = qobject_cast<wk::ListBox*>(d.control(130));
    ASSERT_NE(list, nullptr);
    list->addString("line");
    const int line = list->sizeHintForRow(0);
    const int inside = list->height() - 2 * list->frameWidth();
    EXPECT_EQ(list->y(), py(110));
    EXPECT_EQ(inside % line, 0);
    EXPECT_LE(list->height(), py(110 + 40) - py(110));
    EXPECT_GT(list->height() + line, py(110 + 40) - py(110));

    // Fixed size: the client area plus the menu bar above it.
    ASSERT_NE(d.menuBar(), nullptr);
    const int menuHeight = d.menuBar()->height();
    EXPECT_GT(menuHeight, 0);
    EXPECT_EQ(d.size(), QSize(px(300), py(200) + menuHeight));
    EXPECT_EQ(d.minimumSize(), d.maximumSize());
    EXPECT_EQ(d.control(101)->parentWidget()->y(), menuHeight);
    EXPECT_TRUE(d.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(d.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(d.windowIcon().isNull());
}

TEST_F(BuilderTest, PanelsLieUnderEveryOtherControl)
{
    Dialog d(nullptr, "WKTEST_DLG");
    const QObjectList children = d.control(101)->parentWidget()->children();
    int lastPanel = -1, firstOther = children.size();
    for (int i = 0; i < children.size(); ++i) {
        if (qobject_cast<wk::ShadePanel*>(children[i]))
            lastPanel = i;
        else if (qobject_cast<QWidget*>(children[i]))
            firstOther = std::min(firstOther, i);
    }
    EXPECT_LT(lastPanel, firstOther);
    // The whole-dialog background lies under the smaller captioned panel.
    const auto panels = d.findChildren<wk::ShadePanel*>();
    ASSERT_EQ(panels.size(), 2);
    const int background = children.indexOf(panels[0]->isRaised() ? panels[0] : panels[1]);
    const int captioned = children.indexOf(panels[0]->isRaised() ? panels[1] : panels[0]);
    EXPECT_LT(background, captioned);
}

TEST_F(BuilderTest, EditLimitsCountCharactersNotUtf16Units)
{
    Dialog d(nullptr, "WKTEST_DLG");
    d.show();
    auto* edit = d.controlAs<QLineEdit>(101);
    edit->setFocus();
    typeText(edit, QString(25, QChar(0xFC)));   // ü
    EXPECT_EQ(edit->text(), QString(25, QChar(0xFC)));
    QTest::keyClicks(edit, "x");
    EXPECT_EQ(edit->text(), QString(25, QChar(0xFC)));   // the 26th is refused

    // 25 characters outside the basic plane are 50 UTF-16 units and still fit.
    std::string astral;
    for (int i = 0; i < 25; ++i)
        astral += "\xF0\x9F\x93\x9E";   // telephone receiver
    d.setControlText(101, astral);
    EXPECT_EQ(d.controlText(101), astral);
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, "y");
    EXPECT_EQ(d.controlText(101), astral);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(wk::characterCount(edit->text()), 24);

    // A longer text set by the program is cut to the limit too.
    d.setControlText(101, std::string(30, 'a'));
    EXPECT_EQ(d.controlText(101), std::string(25, 'a'));
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, "b");
    EXPECT_EQ(d.controlText(101), std::string(25, 'a'));
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(d.controlText(101), std::string(24, 'a'));

    // The multi-line edit: Enter makes a line (one character), the limit holds.
    auto* notes = d.controlAs<QPlainTextEdit>(102);
    notes->setFocus();
    QTest::keyClicks(notes, "abcd");
    QTest::keyClick(notes, Qt::Key_Return);
    QTest::keyClicks(notes, "efghijk");
    EXPECT_EQ(notes->toPlainText(), "abcd\nefghi");   // ten characters
    EXPECT_FALSE(d.hasEnded());   // Enter stayed in the edit
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    notes->setFocus();
    QTest::keyClick(notes, Qt::Key_Backspace);
    QTest::keyClick(notes, Qt::Key_Tab);   // moves on, types nothing
    EXPECT_EQ(notes->toPlainText(), "abcd\nefgh");
    EXPECT_FALSE(notes->hasFocus());
    d.hide();
}

TEST_F(BuilderTest, DropDownListStartsWithNoSelection)
{
    Dialog d(nullptr, "WKTEST_DLG");
    auto* combo = d.controlAs<QComboBox>(140);
    combo->addItems({"First Name", "Surname", "Company"});
    EXPECT_EQ(d.selectedIndex(140), -1);
    EXPECT_FALSE(combo->isEditable());
    int notes = 0;
    d.onNotify(140, [&](wk::Notification n) { notes += n == wk::Notification::selChange; });
    d.setSelectedIndex(140, 1);   // the program's choice does not notify
    EXPECT_EQ(d.selectedIndex(140), 1);
    EXPECT_EQ(d.controlText(140), "Surname");
    EXPECT_EQ(notes, 0);
    combo->setCurrentIndex(2);    // as a user's choice does
    EXPECT_EQ(notes, 1);
}

TEST_F(BuilderTest, RadioGroupsStartAtGroupAndStayExclusive)
{
    Dialog d(nullptr, "WKTEST_DLG");
    d.setChecked(110, true);
    d.setChecked(112, true);      // another group
    EXPECT_TRUE(d.isChecked(110));
    d.setChecked(111, true);
    EXPECT_FALSE(d.isChecked(110));
    EXPECT_TRUE(d.isChecked(111));
    EXPECT_TRUE(d.isChecked(112));
    d.setChecked(111, false);     // a group may be left with none checked
    EXPECT_FALSE(d.isChecked(111));
}

TEST_F(BuilderTest, BitmapButtonShowsItsStatePictures)
{
    Dialog d(nullptr, "WKTEST_DLG");
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    auto* book = d.controlAs<wk::BitmapButton>(150);
    EXPECT_EQ(book->currentImage(), "1201");
    book->setDown(true);
    EXPECT_EQ(book->currentImage(), "3201");
    book->setDown(false);
    book->setFocus();
    EXPECT_EQ(book->currentImage(), "5201");
    int pressed = 0;
    d.onCommand(150, [&] { ++pressed; });
    QTest::keyClick(book, Qt::Key_Space);
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(d.controlAs<QLabel>(160)->pixmap().isNull());   // the icon control
    d.hide();
}

TEST_F(BuilderTest, UnknownTemplateGivesAnEmptyWindowNamingIt)
{
    Dialog d(nullptr, "NO_SUCH_DLG");
    EXPECT_NE(d.caption().find("NO_SUCH_DLG"), std::string::npos);
    EXPECT_EQ(d.control(1), nullptr);
    EXPECT_EQ(wk::findDialogTemplate("NO_SUCH_DLG"), nullptr);
    EXPECT_FALSE(wk::registerDialogTemplate("{ not json"));
}

}  // namespace
