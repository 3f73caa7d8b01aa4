#include "winkit/desktopplatform.h"

#include "winkit/dialog.h"
#include "winkit/helpviewer.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

namespace wk {

namespace {

Platform* installed = nullptr;

QMessageBox::Icon boxIcon(Icon icon)
{
    switch (icon) {
    case Icon::stop: return QMessageBox::Critical;
    case Icon::exclamation: return QMessageBox::Warning;
    case Icon::question: return QMessageBox::Question;
    case Icon::none: break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

Platform& platform()
{
    static DesktopPlatform desktop;
    return installed ? *installed : desktop;
}

void setPlatform(Platform* p) { installed = p; }

int DesktopPlatform::messageBox(QWidget* owner, const std::string& text, const std::string& caption,
                                Buttons buttons, Icon icon)
{
    QMessageBox box(boxIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::NoButton, owner ? owner->window() : nullptr);
    box.setTextFormat(Qt::PlainText);
    if (buttons == Buttons::yesNo) {
        QPushButton* yes = box.addButton(QMessageBox::Yes);
        QPushButton* no = box.addButton(QMessageBox::No);
        box.setDefaultButton(yes);
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes ? idYes : idNo;
    }
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    return idOk;
}

void DesktopPlatform::beep() { QApplication::beep(); }

bool DesktopPlatform::keyDown(Key key)
{
    const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    return mods.testFlag(key == Key::control ? Qt::ControlModifier : Qt::ShiftModifier);
}

void DesktopPlatform::help(QWidget* owner, HelpCommand command, int context)
{
    showHelp(owner, command, context);
}

int DesktopPlatform::runModal(Dialog& dialog) { return dialog.exec(); }

}  // namespace wk
