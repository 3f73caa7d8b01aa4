// The desktop platform itself: real message boxes and modal runs with their own loop,
// answered from a timer as a person would.
#include "winkitfixture.h"

#include "winkit/desktopplatform.h"
#include "winkit/dialog.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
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

// Counts the times a window is blocked by a modal run.
class BlockWatch : public QObject {
public:
    int blocked = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WindowBlocked)
            ++blocked;
        return false;
    }
};

TEST_F(DesktopTest, ModalRunLeavesWindowsOutsideItsOwnersUsable)
{
    // Help opened from a dialog is read while the dialog stays open: the modal run
    // blocks the windows it belongs to, not a window of its own such as the help viewer.
    wk::DesktopPlatform desktop;
    wk::setPlatform(&desktop);
    {
        wk::Dialog owner(nullptr, "WKTEST_PLAIN");
        owner.showModeless();
        wk::Dialog dialog(&owner, "WKTEST_PLAIN");
        QPushButton apart("Help stand-in");
        apart.show();
        BlockWatch ownerWatch, apartWatch;
        owner.installEventFilter(&ownerWatch);
        apart.installEventFilter(&apartWatch);
        whenShown<wk::Dialog>([&](wk::Dialog*) { QTest::keyClick(&dialog, Qt::Key_Escape); });
        EXPECT_EQ(dialog.execute(), wk::idCancel);
        EXPECT_GT(ownerWatch.blocked, 0);
        EXPECT_EQ(apartWatch.blocked, 0);

        // A dialog without an owner still holds the whole program.
        wk::Dialog alone(nullptr, "WKTEST_PLAIN");
        whenShown<wk::Dialog>([&](wk::Dialog*) { QTest::keyClick(&alone, Qt::Key_Escape); });
        EXPECT_EQ(alone.execute(), wk::idCancel);
        EXPECT_GT(apartWatch.blocked, 0);
        owner.closeWith(2);
    }
    wk::setPlatform(&scripted);
}

}  // namespace

namespace {

// Qt's dialog shows once the work is foreseen to last longer than a moment.
TEST_F(DesktopTest, ProgressShowsOnlyForLongWorkAndItsCancelStopsIt)
{
    wk::DesktopPlatform desktop;
    wk::Dialog owner(nullptr, "WKTEST_PLAIN");
    owner.show();
    {
        auto quick = desktop.beginProgress(&owner, "Quick", "");
        for (int i = 0; i <= 10; ++i) {
            EXPECT_TRUE(quick->step(i * 100, 1000));
            QCoreApplication::processEvents();
            auto* dialog = owner.findChild<QProgressDialog*>();
            EXPECT_TRUE(dialog && !dialog->isVisible());
        }
    }
    auto progress = desktop.beginProgress(&owner, "Import Cards", "Importing the cards...");
    QElapsedTimer clock;
    clock.start();
    QProgressDialog* shown = nullptr;
    bool going = true;
    while (going && clock.elapsed() < 10000) {
        going = progress->step(clock.elapsed(), 100000);
        auto* dialog = owner.findChild<QProgressDialog*>();
        if (dialog && dialog->isVisible() && !shown) {
            shown = dialog;
            EXPECT_EQ(shown->windowTitle(), "Import Cards");
            EXPECT_EQ(shown->labelText(), "Importing the cards...");
            QTest::mouseClick(shown->findChild<QPushButton*>(), Qt::LeftButton);
        }
        QTest::qWait(5);
    }
    EXPECT_NE(shown, nullptr);
    EXPECT_FALSE(going);
    EXPECT_LT(clock.elapsed(), 10000);
    progress.reset();
    owner.hide();
}

}  // namespace
