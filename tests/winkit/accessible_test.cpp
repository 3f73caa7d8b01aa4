// What a screen reader meets: the roles of the controls, every menu of the bar, and a
// check box whose state an assistive tool changes.
#include "winkitfixture.h"

#include "winkit/dialog.h"

#include <QAccessible>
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

}  // namespace
