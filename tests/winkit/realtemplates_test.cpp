// Every template compiled into the program builds completely: each control is of a
// known kind and lies inside its window. WINKIT_SNAPSHOTS=dir saves a picture of each.
#include "winkitfixture.h"

#include "winkit/dialog.h"
#include "winkit/textlimit.h"

#include <QAccessible>
#include <QDir>
#include <QPixmap>

namespace {

using RealTemplatesTest = WinkitTest;

TEST_F(RealTemplatesTest, EveryCompiledInTemplateBuildsEveryControl)
{
    const QStringList files = QDir(QStringLiteral(":/dialogs")).entryList({"*.json"});
    // With no templates found the loop would not run and the test would pass without checking
    // anything.
    ASSERT_FALSE(files.isEmpty()) << "no dialog templates compiled in";
    const QString snapshots = qEnvironmentVariable("WINKIT_SNAPSHOTS");
    for (const QString& file : files) {
        // Takes off the five characters of ".json"; what is left is the name the template is
        // looked up by.
        const QString name = file.chopped(5);
        SCOPED_TRACE(name.toStdString());
        const auto t = wk::findDialogTemplate(name);
        ASSERT_NE(t, nullptr) << "does not parse";
        EXPECT_EQ(t->name, name);
        wk::Dialog d(nullptr, name.toLatin1().constData());
        const QWidget* client = d.findChild<QWidget*>("client");
        ASSERT_NE(client, nullptr);
        int built = 0;
        // Adds 1 for each direct child of the client area whose object name starts with ctl, the
        // mark of a built control; other children add 0.
        for (const QObject* child : client->children())
            built += child->objectName().startsWith("ctl");
        EXPECT_EQ(built, static_cast<int>(t->controls.size())) << "a control of an unknown kind";
        // One unit of slack is allowed on the right and bottom edges: in a window 100 wide, a
        // control ending at 101 passes and one ending at 102 fails.
        for (const wk::ControlTemplate& c : t->controls)
            EXPECT_TRUE(c.x + c.width <= t->width + 1 && c.y + c.height <= t->height + 1)
                << "control " << c.id << " outside the window";
        // Pictures are taken only on request; otherwise the dialogs are built and checked without
        // being shown.
        if (!snapshots.isEmpty()) {
            d.show();
            d.grab().save(QDir(snapshots).filePath(name + ".png"));
            d.hide();
        }
    }
}

// What an assistive tool meets in every dialog: an edit keeps its limit against a text
// the tool sets, and a radio button is one.
TEST_F(RealTemplatesTest, EveryEditKeepsItsLimitAndEveryRadioIsARadioOnTheBus)
{
    const QStringList files = QDir(QStringLiteral(":/dialogs")).entryList({"*.json"});
    ASSERT_FALSE(files.isEmpty());
    // Totals over all the templates, compared with a minimum at the end.
    int edits = 0, radios = 0;
    for (const QString& file : files) {
        const QString name = file.chopped(5);
        SCOPED_TRACE(name.toStdString());
        const auto t = wk::findDialogTemplate(name);
        ASSERT_NE(t, nullptr);
        wk::Dialog d(nullptr, name.toLatin1().constData());
        for (const wk::ControlTemplate& c : t->controls) {
            // The interface is required only in the branches that use it, so controls of other
            // kinds are passed over.
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(d.control(c.id));
            // A control without a limit entry reads as 0, and the condition below then leaves it
            // out.
            const int limit = c.extra.value(QLatin1String("limit")).toInt(0);
            if (c.kind == QLatin1String("edit") && limit > 0) {
                ++edits;
                ASSERT_NE(iface, nullptr) << c.id;
                // The text is five characters too long, so for a limit of 25 the tool sends 30.
                // Exactly 25 must remain: the text is cut, not refused.
                iface->setText(QAccessible::Value, QString(limit + 5, QLatin1Char('x')));
                EXPECT_EQ(wk::characterCount(iface->text(QAccessible::Value)), limit) << "edit " << c.id;
            } else if (c.kind == QLatin1String("radio")) {
                ++radios;
                ASSERT_NE(iface, nullptr) << c.id;
                EXPECT_EQ(iface->role(), QAccessible::RadioButton) << "radio " << c.id;
            }
        }
    }
    // Lower bounds, so that new templates may add controls, while a loop that stopped recognising
    // edits or radio buttons would fail instead of passing with nothing checked.
    EXPECT_GE(edits, 13);
    EXPECT_GE(radios, 7);
}

}  // namespace
