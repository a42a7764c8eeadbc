/*
 * Turns a QColor into the integer numbers the colour editors show, builds the colour that one
 * edited number makes, and gives the gradient stops of the slider grooves. numbersOf and edited
 * share the same helpers, so a grey's undefined hue reads as 0 in both directions and out-of-range
 * percentages are pinned to 0-100 before use.
 */
#include "ui/dialogs/color_rules.h"

#include <algorithm>

namespace color_rules {

namespace {

// QColor reports a hue of -1 for an achromatic colour; max turns that into 0, so a grey such as
// (128,128,128) shows hue 0.
int hueOf(const QColor& color) {
    return std::max(color.hsvHue(), 0);
}

qreal hueFOf(const QColor& color) {
    return std::max(color.hsvHueF(), qreal(0));
}

// Inputs are pinned before scaling: 150 becomes 1.0 and -5 becomes 0.0.
qreal unit(int value) {
    return std::clamp(value, 0, 100) / 100.0;
}

}  // namespace

// The int cast truncates toward zero, so 0.2899 gives 28, not 29.
int percentOf(qreal component) {
    return int(component * 100);
}

Numbers numbersOf(const QColor& color) {
    Numbers n;
    n.h = hueOf(color);
    n.s = percentOf(color.hsvSaturationF());
    n.v = percentOf(color.valueF());
    n.r = color.red();
    n.g = color.green();
    n.b = color.blue();
    // rgb() carries alpha in the top byte; the mask keeps only red, green and blue, so opaque
    // white gives 0xFFFFFF = 16777215.
    n.hex = int(color.rgb() & 0xFFFFFF);
    n.c = percentOf(color.cyanF());
    n.m = percentOf(color.magentaF());
    n.y = percentOf(color.yellowF());
    n.k = percentOf(color.blackF());
    return n;
}

QColor edited(const QColor& current, Field field, int value) {
    switch (field) {
        case Field::H:
            return QColor::fromHsv(std::clamp(value, 0, 359), current.hsvSaturation(),
                                   current.value(), 255);
        case Field::S:
            return QColor::fromHsvF(hueFOf(current), unit(value), current.valueF(), 1.0);
        case Field::V:
            return QColor::fromHsvF(hueFOf(current), current.hsvSaturationF(), unit(value), 1.0);
        case Field::R:
        case Field::G:
        case Field::B: {
            const int v = std::clamp(value, 0, 255);
            return QColor(field == Field::R ? v : current.red(),
                          field == Field::G ? v : current.green(),
                          field == Field::B ? v : current.blue(), 255);
        }
        case Field::Hex:
            // Alpha is forced to 0xFF and only the low 24 bits of the value are kept: 0x1ABCDEF
            // gives 0xABCDEF.
            return QColor::fromRgb(QRgb(0xFF000000u | (unsigned(value) & 0xFFFFFFu)));
        case Field::C:
        case Field::M:
        case Field::Y:
        case Field::K: {
            qreal c = 0;
            qreal m = 0;
            qreal y = 0;
            qreal k = 0;
            // Converting with toCmyk first yields real CMYK components for the three unedited
            // fields, even when current holds an RGB or HSV colour.
            current.toCmyk().getCmykF(&c, &m, &y, &k);
            const qreal v = unit(value);
            return QColor::fromCmykF(field == Field::C ? v : c, field == Field::M ? v : m,
                                     field == Field::Y ? v : y, field == Field::K ? v : k, 1.0);
        }
    }
    // Reached only for a field value outside the enumerators, which leaves the colour unchanged.
    return current;
}

QVector<QColor> saturationGroove(const QColor& color) {
    const int h = hueOf(color);
    const int v = color.value();
    return {QColor::fromHsv(h, 0, v, 255), QColor::fromHsv(h, 255, v, 255)};
}

QVector<QColor> valueGroove(const QColor& color) {
    return {QColor(0, 0, 0, 255), QColor::fromHsv(hueOf(color), color.hsvSaturation(), 255, 255)};
}

QVector<QColor> hueGroove() {
    return {QColor(255, 0, 0),   QColor(255, 255, 0), QColor(0, 255, 0),
            QColor(0, 255, 255), QColor(0, 0, 255),   QColor(255, 0, 255)};
}

}  // namespace color_rules
