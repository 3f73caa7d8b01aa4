// The desktop platform itself: real message boxes and modal runs with their own loop,
// answered from a timer as a person would.
#include "winkitfixture.h"

#include "winkit/desktopplatform.h"
#include "winkit/dialog.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

using DesktopTest = WinkitTest;

// Runs act on the first visible window of type T once the modal loop has started.
template <class T>
void whenShown(std::function<void(T*)> act)
{
    QTimer::singleShot(0, [act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) {
                act(t);
                return;
            }
        }
        ADD_FAILURE() << "no window shown";
    });
}

TEST_F(DesktopTest, MessageBoxShowsTextIconAndButtonsAndReturnsTheAnswer)
{
    wk::DesktopPlatform desktop;
    wk::Dialog owner(nullptr, "WKTEST_PLAIN");
    QString seenText;
    QMessageBox::Icon seenIcon{};
    int seenButtons = 0;
    whenShown<QMessageBox>([&](QMessageBox* box) {
        seenText = box->text();
        seenIcon = box->icon();
        seenButtons = box->buttons().size();
        EXPECT_EQ(box->parentWidget(), &owner);
        EXPECT_EQ(box->windowTitle(), "Delete Card?");
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(desktop.messageBox(owner.control(101), "Deleting <b>cannot</b>\nbe undone", "Delete Card?",
                                 wk::Buttons::yesNo, wk::Icon::question), wk::idNo);
    EXPECT_EQ(seenText, "Deleting <b>cannot</b>\nbe undone");
    EXPECT_EQ(seenIcon, QMessageBox::Question);
    EXPECT_EQ(seenButtons, 2);

    whenShown<QMessageBox>([&](QMessageBox* box) {
        seenIcon = box->icon();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(desktop.messageBox(nullptr, "Table is empty", "Ringlore", wk::Buttons::ok,
                                 wk::Icon::stop), wk::idOk);
    EXPECT_EQ(seenIcon, QMessageBox::Critical);
}

TEST_F(DesktopTest, MessageBoxIsWideEnoughForItsCaption)
{
    // A short engine text under a caption that carries the code: the code must show.
    wk::DesktopPlatform desktop;
    const QString caption = "Engin Error [1001]";
    int boxWidth = 0, captionWidth = 0;
    whenShown<QMessageBox>([&](QMessageBox* box) {
        QFont bold = box->font();
        bold.setBold(true);
        captionWidth = QFontMetrics(bold).horizontalAdvance(caption);
        boxWidth = box->width();
        box->button(QMessageBox::Ok)->click();
    });
    desktop.messageBox(nullptr, "Not found", caption.toStdString(), wk::Buttons::ok, wk::Icon::none);
    EXPECT_GE(boxWidth, captionWidth + 100);
}

TEST_F(DesktopTest, ModalRunEndsWithEscapeAndWithOk)
{
    wk::DesktopPlatform desktop;
    wk::setPlatform(&desktop);
    {
        wk::Dialog d(nullptr, "WKTEST_DLG");
        whenShown<wk::Dialog>([](wk::Dialog* shown) { QTest::keyClick(shown, Qt::Key_Escape); });
        EXPECT_EQ(d.execute(), wk::idCancel);
        whenShown<wk::Dialog>([](wk::Dialog* shown) {
            QTest::keyClick(shown->control(101), Qt::Key_Return);
        });
        EXPECT_EQ(d.execute(), wk::idOk);
    }
    wk::setPlatform(&scripted);
}

}  // namespace
