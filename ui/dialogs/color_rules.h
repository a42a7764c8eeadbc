#pragma once

#include <QColor>
#include <QVector>

// The numbers the colour editors show for a colour, and the colour an edit of
// one number makes. Shared by the colour dialog and the HSV slider strip, so
// that both show and build colours the same way.
namespace color_rules {

// The editable numbers of a colour. Percentages are truncated toward zero,
// never rounded: a saturation of 0.29 stored as 19005/65535 shows 28.
struct Numbers {
    int h = 0;  // 0-359; an undefined hue (grey) shows 0
    int s = 0;  // 0-100
    int v = 0;  // 0-100
    int r = 0;  // 0-255
    int g = 0;
    int b = 0;
    int hex = 0;  // red * 65536 + green * 256 + blue
    int c = 0;    // 0-100
    int m = 0;
    int y = 0;
    int k = 0;
};

enum class Field { H, S, V, R, G, B, Hex, C, M, Y, K };

// Integer part of a 0-1 component times 100.
int percentOf(qreal component);
Numbers numbersOf(const QColor& color);
// The colour that results when `field` of `current` is set to `value`; the
// other components come from `current`. An undefined hue counts as 0, the
// hue the editors show for it, so raising the saturation of a grey gives a
// red rather than nothing.
QColor edited(const QColor& current, Field field, int value);

// The grooves of the saturation and value sliders for a colour: from no
// saturation to full saturation at the colour's hue and value, and from black
// to the colour at full value.
QVector<QColor> saturationGroove(const QColor& color);
QVector<QColor> valueGroove(const QColor& color);
// The fixed hue groove: red, yellow, green, cyan, blue, magenta.
QVector<QColor> hueGroove();

}  // namespace color_rules
