/*
 * Carries out the program's requests to the user with Qt's own dialogs and keyboard state, and
 * keeps the pointer that decides which Platform the program talks to. platform gives the one set
 * by setPlatform, or else a built-in desktop one. The dialogs block until answered and return
 * plain values, while the wait note stays up until the next call to waitNote.
 */
#include "winkit/desktopplatform.h"

#include "winkit/dialog.h"
#include "winkit/helpviewer.h"
#include "winkit/waitnote.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace wk {

namespace {

// Not owned: whoever sets it must keep it alive until another, or null, is set.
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

// A box is as wide as its text, which can leave a longer caption (one that carries an
// error code, say) cut short in the title bar: widen the box to show the caption whole.
void fitCaption(QMessageBox& box, const QString& caption)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    // Measured in bold, which generally runs wider than the regular face, so that the estimate
    // leans to the wide side. A caption 300 wide asks for 420; one 600 wide would ask for 720 and
    // is held to 640.
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int titleBarExtras = 120;   // the frame's icon and buttons, and some air
    const int width = std::min(QFontMetrics(titleFont).horizontalAdvance(caption) + titleBarExtras, 640);
    // A spacer without height in a row of its own across all columns widens the box without moving
    // its contents. The layout takes ownership of it.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

Platform& platform()
{
    // Made on the first call and kept to the end of the program, so that setting null brings it
    // back.
    static DesktopPlatform desktop;
    return installed ? *installed : desktop;
}

void setPlatform(Platform* p) { installed = p; }

int DesktopPlatform::messageBox(QWidget* owner, const std::string& text, const std::string& caption,
                                Buttons buttons, Icon icon)
{
    QMessageBox box(boxIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::NoButton, owner ? owner->window() : nullptr);
    // Otherwise Qt may take text with angle brackets, such as a file's content or name, for rich
    // text and hide part of it.
    box.setTextFormat(Qt::PlainText);
    fitCaption(box, box.windowTitle());
    if (buttons == Buttons::yesNo) {
        QPushButton* yes = box.addButton(QMessageBox::Yes);
        QPushButton* no = box.addButton(QMessageBox::No);
        // Enter answers yes; Escape or closing the box answers no.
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
    // Asks for the keys as they are at this moment, not as they were at the last event handled.
    // Any key but control is read as shift.
    const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    return mods.testFlag(key == Key::control ? Qt::ControlModifier : Qt::ShiftModifier);
}

void DesktopPlatform::help(QWidget* owner, HelpCommand command, int context)
{
    showHelp(owner, command, context);
}

int DesktopPlatform::runModal(Dialog& dialog)
{
    // A dialog holds the windows it belongs to; the help viewer stays readable beside it.
    if (dialog.parentWidget())
        dialog.setWindowModality(Qt::WindowModal);
    // Without a parent the modality is left alone, and exec then blocks the whole application.
    return dialog.exec();
}

std::string DesktopPlatform::openFileName(QWidget* owner, const std::string& caption, const std::string& directory,
                                          const std::string& filter)
{
    // Cancelling gives an empty string, which callers must tell from a path.
    return QFileDialog::getOpenFileName(owner ? owner->window() : nullptr, QString::fromStdString(caption),
                                        QString::fromStdString(directory), QString::fromStdString(filter))
        .toStdString();
}

// The dialog asks before a file is replaced.
std::string DesktopPlatform::saveFileName(QWidget* owner, const std::string& caption, const std::string& directory,
                                          const std::string& filter)
{
    return QFileDialog::getSaveFileName(owner ? owner->window() : nullptr, QString::fromStdString(caption),
                                        QString::fromStdString(directory), QString::fromStdString(filter))
        .toStdString();
}

void DesktopPlatform::waitNote(QWidget* owner, const std::string& text)
{
    // There is at most one note in the program, whichever window asked for it. The old one goes
    // before the new one is made, and an empty text only takes it down.
    static WaitNote* note = nullptr;
    delete note;
    // Needed for the empty text, after which the next call would otherwise delete the same note
    // again.
    note = nullptr;
    if (!text.empty())
        note = new WaitNote(owner, QString::fromStdString(text));
}

}  // namespace wk
