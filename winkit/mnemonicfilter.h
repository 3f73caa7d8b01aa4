// Gives a window's buttons the first claim on Alt+letter when a menu title of the same
// window shares the letter ("&Find" and "&File"): the button is pressed at once, as a
// dialog's own mnemonics come before its menu's, where otherwise the first press would
// only move the focus and the second open the menu.
#pragma once

#include <QObject>

class QAbstractButton;
class QKeyEvent;
class QWidget;

namespace wk {

class MnemonicFilter : public QObject {
    Q_OBJECT
public:
    // Watches the key events that reach window; owned by it.
    explicit MnemonicFilter(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractButton* buttonFor(const QKeyEvent& key) const;
    QWidget* window_;
};

}  // namespace wk
