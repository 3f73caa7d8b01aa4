// What a screen reader meets: the roles of the controls, every menu of the bar, and a
// check box whose state an assistive tool changes.
#include "winkitfixture.h"

#include "winkit/dialog.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTest>

using wk::Dialog;

namespace {

using AccessibleTest = WinkitTest;

QAccessible::Role roleOf(QWidget* w)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->role() : QAccessible::NoRole;
}

// The names under an accessible node, depth first, as "Help/Index".
void collectNames(QAccessibleInterface* node, const QString& path, QStringList& out)
{
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (!child)
            continue;
        const QString name = child->text(QAccessible::Name);
        const QString here = name.isEmpty() ? path : (path.isEmpty() ? name : path + '/' + name);
        if (!name.isEmpty())
            out << here;
        collectNames(child, here, out);
    }
}

TEST_F(AccessibleTest, RadioButtonsAreRadioButtonsAndKeepTheirGroups)
{
    Dialog d(nullptr, "WKTEST_DLG");
    for (int id : {110, 111, 112})
        EXPECT_EQ(roleOf(d.control(id)), QAccessible::RadioButton) << id;
    EXPECT_EQ(roleOf(d.control(120)), QAccessible::CheckBox);

    // Clicks still move the mark within a group only, and a checked one stays checked.
    d.show();
    d.setChecked(112, true);
    QTest::mouseClick(d.control(110), Qt::LeftButton);
    QTest::mouseClick(d.control(111), Qt::LeftButton);
    QTest::mouseClick(d.control(111), Qt::LeftButton);
    EXPECT_FALSE(d.isChecked(110));
    EXPECT_TRUE(d.isChecked(111));
    EXPECT_TRUE(d.isChecked(112));
    d.hide();
}

TEST_F(AccessibleTest, EveryMenuOfTheBarIsReachedWithHelpAtTheRightEnd)
{
    Dialog d(nullptr, "WKTEST_DLG");
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QMenuBar* bar = d.menuBar();
    ASSERT_NE(bar, nullptr);
    QStringList names;
    collectNames(QAccessible::queryAccessibleInterface(bar), QString(), names);
    for (const char* item : {"File/Exit", "Help/Index", "Help/About"})
        EXPECT_TRUE(names.contains(QLatin1String(item))) << item << " in " << names.join(", ").toStdString();

    QAction* file = nullptr;
    QAction* help = nullptr;
    for (QAction* a : bar->actions()) {
        if (a->text() == "&File")
            file = a;
        if (a->text() == "&Help")
            help = a;
    }
    ASSERT_NE(file, nullptr);
    ASSERT_NE(help, nullptr);
    const QRect helpRect = bar->actionGeometry(help);
    EXPECT_GT(helpRect.right(), bar->width() - 12) << "Help at the right-hand end";
    EXPECT_GT(helpRect.left(), bar->actionGeometry(file).right() + bar->width() / 2);

    // F10 opens the first menu; the arrow keys go on to Help.
    QTest::keyClick(&d, Qt::Key_F10);
    EXPECT_EQ(QApplication::activePopupWidget(), file->menu());
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Right);
    EXPECT_EQ(QApplication::activePopupWidget(), help->menu());
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTest::keyClick(bar, Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // Alt alone moves into the bar, where a menu's letter opens it.
    QTest::keyPress(&d, Qt::Key_Alt);
    QTest::keyRelease(&d, Qt::Key_Alt);
    EXPECT_EQ(bar->activeAction(), file);
    QTest::keyClick(bar, Qt::Key_H);
    EXPECT_EQ(QApplication::activePopupWidget(), help->menu());
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTest::keyClick(bar, Qt::Key_Escape);
    d.hide();
}

TEST_F(AccessibleTest, ACheckBoxToggledByAnAssistiveToolNotifiesAsAClickDoes)
{
    Dialog d(nullptr, "WKTEST_DLG");
    int notes = 0;
    d.onNotify(120, [&](wk::Notification n) { notes += n == wk::Notification::selChange; });
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(d.control(120));
    ASSERT_NE(iface, nullptr);
    ASSERT_NE(iface->actionInterface(), nullptr);
    iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(d.isChecked(120));
    EXPECT_EQ(notes, 1);
    iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(d.isChecked(120));
    EXPECT_EQ(notes, 2);
    d.setChecked(120, true);   // the program's own change does not notify
    EXPECT_EQ(notes, 2);
}

}  // namespace
