/*
 * Watches one window's key events and clicks a button directly when its mnemonic is also that of a
 * visible menu title. A key passes through twice: first as a shortcut override, which is claimed,
 * then as the key press, which does the click. Both passes ask buttonFor afresh, and whatever it
 * declines goes on to Qt's normal handling.
 */
#include "winkit/mnemonicfilter.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenuBar>
#include <QWidget>

namespace wk {

MnemonicFilter::MnemonicFilter(QWidget* window) : QObject(window), window_(window)
{
    window->installEventFilter(this);
}

QAbstractButton* MnemonicFilter::buttonFor(const QKeyEvent& key) const
{
    // Alt must be the only modifier, so Alt+Shift+F is left alone.
    if (key.modifiers() != Qt::AltModifier || key.key() == Qt::Key_Alt)
        return nullptr;
    // Built in the form QKeySequence::mnemonic returns, so "&Find" and a pressed Alt+F compare
    // equal.
    const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(key.key())));
    bool inMenu = false;
    for (QMenuBar* bar : window_->findChildren<QMenuBar*>())
        for (QAction* title : bar->actions())
            inMenu = inMenu || (title->isVisible() && QKeySequence::mnemonic(title->text()) == pressed);
    // Without a clash with a menu, Qt's own mnemonic handling is enough.
    if (!inMenu)
        return nullptr;
    QAbstractButton* found = nullptr;
    for (QAbstractButton* b : window_->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(window_) || !b->isEnabled() || QKeySequence::mnemonic(b->text()) != pressed)
            continue;
        if (found)
            return nullptr;   // two buttons share it: leave it to the usual cycling
        found = b;
    }
    return found;
}

bool MnemonicFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_
        || (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    QAbstractButton* button = buttonFor(*key);
    if (!button)
        return false;
    // Taking the override keeps the shortcut map out; the key press then comes here.
    event->accept();
    // The override pass must not click, or one keystroke would press the button twice.
    if (event->type() == QEvent::KeyPress) {
        button->setFocus(Qt::ShortcutFocusReason);
        button->click();
    }
    return true;
}

}  // namespace wk
