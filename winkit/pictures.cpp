#include "winkit/pictures.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace wk {

QPixmap loadPicture(const QString& name, const QSize& size)
{
    const QString path = QStringLiteral(":/images/%1.svg").arg(name);
    if (name.isEmpty() || !QFile::exists(path))
        return QPixmap();
    QSvgRenderer renderer(path);
    if (!renderer.isValid() || size.isEmpty())
        return QPixmap();
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

QIcon programIcon()
{
    static QIcon icon;   // drawn once: every window carries it
    if (!icon.isNull())
        return icon;
    for (int side : {16, 22, 32, 48, 64, 128}) {
        const QPixmap p = loadPicture(QStringLiteral("ICON_1"), QSize(side, side));
        if (!p.isNull())
            icon.addPixmap(p);
    }
    return icon;
}

void installProgramIcon()
{
    QApplication::setWindowIcon(programIcon());
}

}  // namespace wk
