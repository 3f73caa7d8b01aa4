/*
 * The constructor settles frame, background and accessible name once; paintEvent lets QFrame draw
 * first and then adds the caption on top.
 */
#include "winkit/shadepanel.h"

#include <QPainter>

namespace wk {

ShadePanel::ShadePanel(QWidget* parent, bool raised, const QString& caption)
    : QFrame(parent), raised_(raised), caption_(caption)
{
    setFrameStyle(QFrame::Panel | (raised ? QFrame::Raised : QFrame::Sunken));
    setLineWidth(1);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    const QColor base = pal.color(QPalette::Window);
    // The factors are percentages: 104 shifts the brightness of the inherited window colour by
    // about 4 percent.
    pal.setColor(QPalette::Window, raised ? base.lighter(104) : base.darker(104));
    setPalette(pal);
    if (!caption.isEmpty())
        setAccessibleName(caption);
}

void ShadePanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (caption_.isEmpty())
        return;
    QPainter painter(this);
    // Keeps the caption 4 pixels off the sides and 1 below the frame.
    const QRect r = contentsRect().adjusted(4, 1, -4, 0);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption_);
}

}  // namespace wk
