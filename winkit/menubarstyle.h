// The style of a window's menu bar: the menus after the bar's separator stand at its
// right-hand end (Help, as on the original desktop), yet stay menus of the one bar, so
// that the keyboard and assistive tools reach them like the others.
#pragma once

#include <QProxyStyle>

namespace wk {

class MenuBarStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Follows the application's style in everything else; owned by parent.
    explicit MenuBarStyle(QObject* parent);

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
};

}  // namespace wk
