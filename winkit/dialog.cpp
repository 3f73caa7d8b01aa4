/*
 * Turns commands, keys, timers and close requests into calls on bound responses, falling back on
 * cmOk and cmCancel for identifiers 1 and 2. Enter, Escape and closing the window take the same
 * route as a command, so a rebound response governs them too. Ending is a recorded state:
 * closeWith sets ended_ and the result, and execute, accept, reject and closeEvent consult it.
 * Set-up runs once, on the first execute or showModeless, and may itself end the window.
 */
#include "winkit/dialog.h"

#include "winkit/bitmapbutton.h"
#include "winkit/dlgtemplate.h"
#include "winkit/listbox.h"
#include "winkit/platform.h"
#include "winkit/templatebuilder.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimerEvent>

namespace wk {

Dialog::Dialog(QWidget* parent, const char* resourceName)
    : QDialog(parent), resourceName_(resourceName ? resourceName : "")
{
    template_ = findDialogTemplate(QString::fromStdString(resourceName_));
    TemplateBuilder(*this).build();
}

Dialog::~Dialog() = default;

int Dialog::execute()
{
    const bool first = !setUp_;
    if (first) {
        setUp_ = true;
        setupWindow();
        if (ended_)
            return endResult_;
    }
    // Clears the end left by an earlier run; otherwise accept, reject and closeEvent would take
    // the dialog as finished and dispatch nothing.
    ended_ = false;
    modalRun_ = true;
    const int result = platform().runModal(*this);
    modalRun_ = false;
    return result;
}

void Dialog::showModeless()
{
    if (!setUp_) {
        setUp_ = true;
        setupWindow();
        // An end during set-up leaves the window unshown; hasEnded() tells the caller.
        if (ended_)
            return;
    }
    show();
}

void Dialog::closeWith(int result)
{
    // Must precede close() below: closeEvent then finds the window ended and accepts without
    // dispatching command 2 again.
    ended_ = true;
    endResult_ = result;
    if (modalRun_) {
        QDialog::done(result);
    } else if (isVisible() && !closing_) {
        // Only a visible modeless window needs closing here. Before it is shown, or inside
        // closeEvent, keeping the result is enough, as closeEvent accepts once ended_ is set.
        setResult(result);
        close();
    } else {
        setResult(result);
    }
}

void Dialog::onCommand(int id, std::function<void()> response)
{
    commands_[id] = std::move(response);
}

void Dialog::onNotify(int id, std::function<void(Notification)> response)
{
    notifications_[id] = std::move(response);
}

void Dialog::onTimer(std::function<void()> response) { timerResponse_ = std::move(response); }

void Dialog::dispatchCommand(int id)
{
    // A binding to an empty function still counts as found, so it silences 1 or 2 instead of
    // reaching cmOk or cmCancel. Other unbound identifiers are ignored.
    if (auto it = commands_.find(id); it != commands_.end()) {
        // A copy: the response may rebind itself.
        const std::function<void()> response = it->second;
        if (response)
            response();
    } else if (id == 1) {
        cmOk();
    } else if (id == 2) {
        cmCancel();
    }
}

void Dialog::dispatchNotify(int id, Notification n)
{
    if (auto it = notifications_.find(id); it != notifications_.end() && it->second) {
        // Copied so that a response which rebinds its own identifier does not destroy the function
        // it is running in.
        const std::function<void(Notification)> response = it->second;
        response(n);
    }
}

int Dialog::setTimer(int id, int milliseconds)
{
    // 0 is the failure result, so it cannot also name a timer.
    if (id == 0)
        return 0;
    // Setting a running identifier again replaces its timer; otherwise the old Qt timer would go
    // on firing with no entry left to stop it.
    killTimer(id);
    const int qtId = startTimer(milliseconds);
    if (qtId == 0)
        return 0;
    timers_[id] = qtId;
    return id;
}

void Dialog::killTimer(int id)
{
    if (auto it = timers_.find(id); it != timers_.end()) {
        // Qualified, because the plain name would call this method again with a Qt identifier.
        QObject::killTimer(it->second);
        timers_.erase(it);
    }
}

bool Dialog::timerRunning(int id) const { return timers_.count(id) != 0; }

void Dialog::timerEvent(QTimerEvent* event)
{
    for (const auto& [ours, qtId] : timers_) {
        if (qtId == event->timerId()) {
            if (timerResponse_) {
                const std::function<void()> response = timerResponse_;
                response();
            }
            // Leaves the loop at once: the response may have called setTimer or killTimer, and the
            // iterator into timers_ may no longer be valid.
            return;
        }
    }
    QDialog::timerEvent(event);
}

void Dialog::reject()
{
    // QDialog::reject is not called, so Escape alone closes nothing; the window ends only if the
    // response reaches closeWith.
    if (!ended_)
        dispatchCommand(2);
}

void Dialog::accept()
{
    if (!ended_)
        dispatchCommand(1);
}

void Dialog::closeEvent(QCloseEvent* event)
{
    if (!ended_) {
        // Keeps closeWith from calling close() while this close is still being decided.
        closing_ = true;
        dispatchCommand(2);
        closing_ = false;
    }
    // The response decides: one that returns without closeWith keeps the window open.
    if (ended_)
        event->accept();
    else
        event->ignore();
}

void Dialog::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Keypad Enter carries KeypadModifier, so that one is tolerated; Enter with Shift or another
    // modifier stays with QDialog.
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier)) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Enter: the focused push button, else the default button, else command 1.
    const auto isPushButton = [](QWidget* w) {
        return qobject_cast<QPushButton*>(w) || qobject_cast<BitmapButton*>(w);
    };
    if (QWidget* focused = focusWidget(); isPushButton(focused) && focused->isEnabled()) {
        static_cast<QAbstractButton*>(focused)->click();
        return;
    }
    for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
        auto* push = qobject_cast<QPushButton*>(b);
        // Buttons that are not a QPushButton lack isDefault() and are marked by a property
        // instead.
        const bool isDefault = push ? push->isDefault() : b->property("wkDefault").toBool();
        if (isDefault && isPushButton(b) && b->isVisible()) {
            if (b->isEnabled())
                b->click();
            // The first visible default button settles the matter: if it is disabled, Enter does
            // nothing and does not fall through to command 1.
            return;
        }
    }
    dispatchCommand(1);
}

QWidget* Dialog::control(int id) const
{
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

ListBox* Dialog::listBox(int id) const { return controlAs<ListBox>(id); }

std::string Dialog::controlText(int id) const
{
    if (id == 0)
        return caption();
    // qobject_cast of nullptr gives nullptr, so an unknown identifier fails every test and ends as
    // an empty string.
    QWidget* w = control(id);
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text().toStdString();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text().toStdString();
    if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        return e->toPlainText().toStdString();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text().toStdString();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentIndex() < 0 ? std::string() : c->currentText().toStdString();
    return std::string();
}

void Dialog::setControlText(int id, const std::string& text)
{
    if (id == 0) {
        setCaption(text);
        return;
    }
    QWidget* w = control(id);
    const QString t = QString::fromStdString(text);
    if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(t);
        // The property's presence counts, not its value; such a label's accessible name has to
        // follow its text.
        if (l->property("wkValueLabel").isValid())
            l->setAccessibleName(t);
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(t);
    } else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
        e->setPlainText(t);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setText(t);
    }
}

void Dialog::setCaption(const std::string& text) { setWindowTitle(QString::fromStdString(text)); }

std::string Dialog::caption() const { return windowTitle().toStdString(); }

bool Dialog::isChecked(int id) const
{
    auto* b = controlAs<QAbstractButton>(id);
    return b && b->isChecked();
}

void Dialog::setChecked(int id, bool checked)
{
    auto* b = controlAs<QAbstractButton>(id);
    if (!b || !b->isCheckable())
        return;
    // An exclusive group refuses to clear its checked button unless told otherwise.
    QButtonGroup* group = b->group();
    // Exclusivity is lifted only for clearing and only where it was on, so the group can end with
    // nothing checked and still be exclusive afterwards.
    const bool exclusive = group && group->exclusive();
    if (exclusive && !checked)
        group->setExclusive(false);
    b->setProperty("wkQuiet", true);   // the program's change does not notify
    b->setChecked(checked);
    b->setProperty("wkQuiet", false);
    if (exclusive && !checked)
        group->setExclusive(true);
}

void Dialog::enableControl(int id, bool enabled)
{
    if (QWidget* w = control(id))
        w->setEnabled(enabled);
}

bool Dialog::isControlEnabled(int id) const
{
    QWidget* w = control(id);
    return w && w->isEnabled();
}

void Dialog::focusControl(int id)
{
    if (QWidget* w = control(id))
        w->setFocus(Qt::OtherFocusReason);
}

int Dialog::selectedIndex(int id) const
{
    QWidget* w = control(id);
    if (auto* l = qobject_cast<ListBox*>(w))
        return l->selIndex();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentIndex();
    return -1;
}

void Dialog::setSelectedIndex(int id, int index)
{
    QWidget* w = control(id);
    if (auto* l = qobject_cast<ListBox*>(w)) {
        l->setSelIndex(index);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        c->setProperty("wkQuiet", true);
        // An index out of range clears the selection: with 3 entries, 3 becomes -1.
        c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
        c->setProperty("wkQuiet", false);
    }
}

}  // namespace wk
