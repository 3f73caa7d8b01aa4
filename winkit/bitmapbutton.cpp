/*
 * Draws a button from a list of picture names, chosen anew at each paint from whether the button
 * is down or has focus. paintEvent asks currentImage for the name, and image supplies the fallback
 * when the list has no entry for that state.
 */
#include "winkit/bitmapbutton.h"

#include "winkit/pictures.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace wk {

BitmapButton::BitmapButton(QWidget* parent, const QStringList& images)
    : QAbstractButton(parent), images_(images)
{
    // Focus by both Tab and click, so that the focused picture can come up either way.
    setFocusPolicy(Qt::StrongFocus);
}

QString BitmapButton::image(int state) const
{
    // The list may be short or hold empty names. With an empty list value(0) gives an empty string
    // instead of failing.
    if (state < images_.size() && !images_[state].isEmpty())
        return images_[state];
    return images_.value(0);
}

QString BitmapButton::currentImage() const
{
    // Pressed wins over focused, as a button being clicked usually has both.
    if (isDown())
        return image(1);
    return hasFocus() ? image(2) : image(0);
}

QSize BitmapButton::sizeHint() const { return QSize(32, 32); }

void BitmapButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPixmap picture = loadPicture(currentImage(), size());
    if (picture.isNull()) {
        // No picture: an ordinary button face, so the control stays usable.
        QStyleOptionButton option;
        // initFrom takes over enabled and focus state from the widget but knows nothing of
        // pressing, so the sunken state is added by hand.
        option.initFrom(this);
        option.text = text();
        if (isDown())
            option.state |= QStyle::State_Sunken;
        style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
        return;
    }
    if (!isEnabled()) {
        painter.setOpacity(0.45);
    }
    painter.drawPixmap(0, 0, picture);
}

}  // namespace wk
