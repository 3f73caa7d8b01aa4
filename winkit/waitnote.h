// The small window that tells the user what the program is waiting for while a call
// waits for a file another program holds; it lives as long as the wait.
#pragma once

#include <QWidget>

namespace wk {

class WaitNote : public QWidget {
    Q_OBJECT
public:
    // Shown at once beside owner (or alone when owner is not on screen yet), and drawn
    // before the constructor returns: the caller's wait gives no event loop a turn.
    WaitNote(QWidget* owner, const QString& text);
};

}  // namespace wk
