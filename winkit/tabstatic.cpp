/*
 * Takes over the painting of a label when its text holds a tab, since QLabel has no setting for
 * tab stops; other text is left to QLabel. The stops come from TabDelegate::tabPositions for this
 * label's own font and width.
 */
#include "winkit/tabstatic.h"

#include "winkit/tabdelegate.h"

#include <QPainter>
#include <QStyle>
#include <QTextOption>

namespace wk {

void TabStatic::paintEvent(QPaintEvent* event)
{
    const QString t = text();
    if (!t.contains(QLatin1Char('\t'))) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // QLabel::paintEvent does not run on this path, so the frame has to be drawn here.
    drawFrame(&painter);
    const QRect r = contentsRect();
    QTextOption option(alignment());
    option.setWrapMode(QTextOption::NoWrap);
    QList<QTextOption::Tab> tabs;
    for (qreal pos : TabDelegate::tabPositions(font(), r.width()))
        tabs << QTextOption::Tab(pos, QTextOption::LeftTab);
    option.setTabs(tabs);
    painter.setClipRect(r);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                   foregroundRole()));
    painter.drawText(QRectF(r), t, option);
}

}  // namespace wk
