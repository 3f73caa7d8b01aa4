#include "winkit/pictures.h"

#include <QApplication>
#include <QFile>
#include <QIconEngine>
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
class ProgramIconEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        drawnProgramIcon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return drawnProgramIcon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return drawnProgramIcon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return drawnProgramIcon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return drawnProgramIcon().availableSizes(mode, state);
    }
    bool isNull() override { return !QFile::exists(QStringLiteral(":/images/%1.svg").arg(programIconName)); }
    QString key() const override { return QStringLiteral("ringlore-program-icon"); }
    QIconEngine* clone() const override { return new ProgramIconEngine; }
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
