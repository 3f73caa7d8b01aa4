#include "winkit/waitnote.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>

namespace wk {

WaitNote::WaitNote(QWidget* owner, const QString& text)
    : QWidget(owner && owner->isVisible() ? owner->window() : nullptr, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Ringlore"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(label);
    setAccessibleName(text);
    show();
    // Drawn now: no keyboard or mouse input is taken meanwhile, and the one timer of the
    // program's, the main window's refresh, keeps away while a note goes up.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
}

}  // namespace wk
