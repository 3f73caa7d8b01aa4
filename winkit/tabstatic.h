// A static text that expands tabs to the columns of the list boxes, so a list line shown
// on its own (a card's default line) lines up with the lines of the list above it.
#pragma once

#include <QLabel>

namespace wk {

class TabStatic : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace wk
