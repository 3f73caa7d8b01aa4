// The program's pictures, drawn as SVG and kept in the resources (:/images/NAME.svg).
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace wk {

// The picture rendered at that size; a null pixmap when there is none.
QPixmap loadPicture(const QString& name, const QSize& size);
// The program icon ICON_1 at the usual icon sizes, drawn when first shown.
QIcon programIcon();
// Makes ICON_1 the icon of every window of the application.
void installProgramIcon();

}  // namespace wk
