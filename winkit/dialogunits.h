// Dialog units of a template font: a quarter of the average character width across
// and an eighth of the character height down, the way dialog layouts were measured.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

namespace wk {

class DialogUnits {
public:
    DialogUnits(const QString& face, int points);

    // The font a template face stands for ("MS Sans Serif" and "Helv" are a plain sans).
    static QFont templateFont(const QString& face, int points);

    const QFont& font() const { return font_; }
    int toPixelsX(int du) const { return du * avgCharWidth_ / 4; }
    int toPixelsY(int du) const { return du * charHeight_ / 8; }
    // Edges are mapped one by one, so neighbouring rectangles stay adjacent.
    QRect toPixels(int x, int y, int width, int height) const;

private:
    QFont font_;
    int avgCharWidth_;
    int charHeight_;
};

}  // namespace wk
