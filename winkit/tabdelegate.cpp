/*
 * Paints a list item in two passes: the style draws everything but the text, then the text goes on
 * top with explicit tab stops. The stops come from tabPositions, which TabStatic calls too, so a
 * change there moves the columns of both. The row height follows from the font alone.
 */
#include "winkit/tabdelegate.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace wk {

QList<qreal> TabDelegate::tabPositions(const QFont& font, qreal width)
{
    const QFontMetricsF fm(font);
    const qreal avg = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
    QList<qreal> stops{8 * avg, 30 * avg};
    // With an average of 6 pixels and a width of 400 the stops are 48, 180, 228, 276, 324 and 372;
    // at any width up to 360 the last one is 324.
    for (qreal x = 38 * avg; x < std::max(width, 60 * avg); x += 8 * avg)
        stops << x;
    return stops;
}

void TabDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Taken before the clear below; left in opt, the text would be drawn by the style as well,
    // under the tabbed one.
    const QString text = opt.text;
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QRect r = opt.rect.adjusted(3, 0, -2, 0);
    QTextOption textOption(Qt::AlignLeft | Qt::AlignVCenter);
    textOption.setWrapMode(QTextOption::NoWrap);
    QList<QTextOption::Tab> tabs;
    for (qreal pos : tabPositions(opt.font, r.width()))
        tabs << QTextOption::Tab(pos, QTextOption::LeftTab);
    textOption.setTabs(tabs);

    const bool selected = opt.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled)
                                           ? ((opt.state & QStyle::State_Active) ? QPalette::Active
                                                                                 : QPalette::Inactive)
                                           : QPalette::Disabled;
    // Keeps the clip, font and pen set here from reaching the next item.
    painter->save();
    painter->setClipRect(r);
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QRectF(r), text, textOption);
    painter->restore();
}

QSize TabDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(QFontMetrics(option.font).height() + 2);
    return s;
}

}  // namespace wk
