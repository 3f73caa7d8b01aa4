// The application's style with one change: its standard icons are read from their
// files when first drawn, not when asked for. Every menu bar asks for one as it is
// made, and reading it loads all the image plugins before the first window is up.
#pragma once

#include <QProxyStyle>

namespace wk {

class DeferredIconStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Takes ownership of base.
    explicit DeferredIconStyle(QStyle* base);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override;
};

// The name of the application's style, looking through a proxy over it.
QString applicationStyleName();
// Makes the application's style a DeferredIconStyle over the one it has.
void installDeferredIconStyle();

}  // namespace wk
