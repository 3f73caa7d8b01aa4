/*
 * Measures a template's font once and scales template coordinates by it, so that a layout grows
 * and shrinks with its text.
 */
#include "winkit/dialogunits.h"

#include <QFontMetrics>

#include <algorithm>

namespace wk {

QFont DialogUnits::templateFont(const QString& face, int points)
{
    const QString f = face.trimmed().toLower();
    QFont font;
    if (f.isEmpty() || f == QLatin1String("ms sans serif") || f == QLatin1String("helv")) {
        font.setFamily(QStringLiteral("Sans Serif"));
        font.setStyleHint(QFont::SansSerif);
    } else {
        font.setFamily(face);
    }
    font.setPointSize(points > 0 ? points : 8);
    return font;
}

DialogUnits::DialogUnits(const QString& face, int points)
    : font_(templateFont(face, points))
{
    const QFontMetrics fm(font_);
    const int total = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Adding 26, half of the 52 letters, rounds to nearest: a total of 390 gives 416 / 52 = 8.
    avgCharWidth_ = std::max(1, (total + 26) / 52);
    charHeight_ = std::max(1, fm.height());
}

QRect DialogUnits::toPixels(int x, int y, int width, int height) const
{
    // With a character width of 7, x 1 and width 1 span pixels 1 to 3, where the next control
    // starts.
    const int left = toPixelsX(x), top = toPixelsY(y);
    return QRect(left, top, toPixelsX(x + width) - left, toPixelsY(y + height) - top);
}

}  // namespace wk
