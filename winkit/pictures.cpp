#include "winkit/pictures.h"

#include "winkit/forwardingiconengine.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace wk {

QPixmap loadPicture(const QString& name, const QSize& size)
{
    // A button draws its picture at every paint: each is rendered from SVG once per size.
    const QString key = QStringLiteral("wkPicture:%1:%2x%3").arg(name).arg(size.width()).arg(size.height());
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    const QString path = QStringLiteral(":/images/%1.svg").arg(name);
    if (name.isEmpty() || !QFile::exists(path))
        return QPixmap();
    QSvgRenderer renderer(path);
    if (!renderer.isValid() || size.isEmpty())
        return QPixmap();
    pixmap = QPixmap(size);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

namespace {

const QString programIconName = QStringLiteral("ICON_1");

// Drawn once, when first asked for: every window carries it.
const QIcon& drawnProgramIcon()
{
    static const QIcon icon = [] {
        QIcon drawn;
        for (int side : {16, 22, 32, 48, 64, 128}) {
            const QPixmap p = loadPicture(programIconName, QSize(side, side));
            if (!p.isNull())
                drawn.addPixmap(p);
        }
        return drawn;
    }();
    return icon;
}

// The program icon that draws its sizes only when a picture of it is first wanted: at
// start-up the window takes the icon long before (on some platforms without ever) drawing it.
class ProgramIconEngine : public ForwardingIconEngine {
public:
    bool isNull() override { return !QFile::exists(QStringLiteral(":/images/%1.svg").arg(programIconName)); }
    QString key() const override { return QStringLiteral("ringlore-program-icon"); }
    QIconEngine* clone() const override { return new ProgramIconEngine; }

private:
    const QIcon& icon() override { return drawnProgramIcon(); }
};

}  // namespace

QIcon programIcon()
{
    static const QIcon icon(new ProgramIconEngine);
    return icon;
}

void installProgramIcon()
{
    QApplication::setWindowIcon(programIcon());
}

}  // namespace wk
