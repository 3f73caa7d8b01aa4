// Draws list lines with their tabs expanded to fixed columns, so lines of the form
// "kind <TAB>description <TAB>number" line up whatever the characters' widths.
#pragma once

#include <QStyledItemDelegate>

namespace wk {

class TabDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Tab positions in pixels for a font: 8 and 30 average characters, then every 8.
    static QList<qreal> tabPositions(const QFont& font, qreal width);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace wk
