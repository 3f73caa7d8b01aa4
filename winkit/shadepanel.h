// A shaded panel: a raised or sunken frame behind a group of controls, a shade lighter
// or darker than the dialog, with an optional caption in its top-left corner.
#pragma once

#include <QFrame>
#include <QString>

namespace wk {

class ShadePanel : public QFrame {
    Q_OBJECT
public:
    ShadePanel(QWidget* parent, bool raised, const QString& caption);
    bool isRaised() const { return raised_; }
    QString caption() const { return caption_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool raised_;
    QString caption_;
};

}  // namespace wk
