// Every template compiled into the program builds completely: each control is of a
// known kind and lies inside its window. WINKIT_SNAPSHOTS=dir saves a picture of each.
#include "winkitfixture.h"

#include "winkit/dialog.h"

#include <QDir>
#include <QPixmap>

namespace {

using RealTemplatesTest = WinkitTest;

TEST_F(RealTemplatesTest, EveryCompiledInTemplateBuildsEveryControl)
{
    const QStringList files = QDir(QStringLiteral(":/dialogs")).entryList({"*.json"});
    ASSERT_FALSE(files.isEmpty()) << "no dialog templates compiled in";
    const QString snapshots = qEnvironmentVariable("WINKIT_SNAPSHOTS");
    for (const QString& file : files) {
        const QString name = file.chopped(5);
        SCOPED_TRACE(name.toStdString());
        const auto t = wk::findDialogTemplate(name);
        ASSERT_NE(t, nullptr) << "does not parse";
        EXPECT_EQ(t->name, name);
        wk::Dialog d(nullptr, name.toLatin1().constData());
        const QWidget* client = d.findChild<QWidget*>("client");
        ASSERT_NE(client, nullptr);
        int built = 0;
        for (const QObject* child : client->children())
            built += child->objectName().startsWith("ctl");
        EXPECT_EQ(built, static_cast<int>(t->controls.size())) << "a control of an unknown kind";
        for (const wk::ControlTemplate& c : t->controls)
            EXPECT_TRUE(c.x + c.width <= t->width + 1 && c.y + c.height <= t->height + 1)
                << "control " << c.id << " outside the window";
        if (!snapshots.isEmpty()) {
            d.show();
            d.grab().save(QDir(snapshots).filePath(name + ".png"));
            d.hide();
        }
    }
}

}  // namespace
