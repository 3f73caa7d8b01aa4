// A push button drawn from pictures: one for rest, one while pressed, one with focus.
#pragma once

#include <QAbstractButton>
#include <QStringList>

namespace wk {

class BitmapButton : public QAbstractButton {
    Q_OBJECT
public:
    // images: normal, pressed, focused picture names; missing ones fall back to normal.
    BitmapButton(QWidget* parent, const QStringList& images);
    // The picture name shown in the current state.
    QString currentImage() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString image(int state) const;
    QStringList images_;
};

}  // namespace wk
