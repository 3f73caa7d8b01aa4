#include "winkit/menubarstyle.h"

#include "winkit/deferredicons.h"

#include <QApplication>
#include <QStyleFactory>

namespace wk {

MenuBarStyle::MenuBarStyle(QObject* parent)
    : QProxyStyle(QStyleFactory::create(applicationStyleName()))
{
    setParent(parent);
}

int MenuBarStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const
{
    // A separator in the bar is where the right-hand menus begin; Alt alone moves into
    // the bar, as F10 does.
    if (hint == SH_DrawMenuBarSeparator || hint == SH_MenuBar_AltKeyNavigation)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

}  // namespace wk
