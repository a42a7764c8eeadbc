/*
 * Pure helpers for toolbar entries: they clamp stored or typed numbers, build entry labels, map
 * kinds to work mode codes, parse rotation text and check an image for a non-transparent pixel.
 */
#include "ui/toolbars/bar_rules.h"

#include <QImage>
#include <QStringList>
#include <algorithm>

namespace bar_rules {

int clampStabiliser(int stored) {
    return std::clamp(stored, 0, kMaxStabiliser);
}

QString stabiliserEntryText(int level) {
    return QStringLiteral("抖动修正：") + QString::number(level);
}

QString sectionEntryText(int index) {
    // Index 0 shows a fixed word; any other index shows index + 1, so index 3 reads 4.
    return QStringLiteral("截面: ") +
           (index == 0 ? QStringLiteral("关") : QString::number(index + 1));
}

int sectionIndexFor(int type, int count) {
    // Only type 4 uses count: count 3 gives 2, counts above 8 give 7, and counts of 0 or less give
    // 0.
    return type == 4 ? std::clamp(count - 1, 0, 7) : 0;
}

int shapeWorkMode(int kind) {
    switch (kind) {
        case 0:
            return 9;
        case 1:
            return 11;
        case 2:
            return 10;
        default:
            return -1;
    }
}

// A stored kind with no work mode, anything but 0, 1 or 2, falls back to 0.
int shapeKindOnEnter(int stored) {
    return shapeWorkMode(stored) < 0 ? 0 : stored;
}

int zoomWorkMode(int direction) {
    return direction != 0 ? 15 : 14;
}

int reversedZoomDirection(int direction) {
    return direction == 0 ? 1 : 0;
}

int rotationFromText(const QString& text) {
    QString digits = text;
    // Dropping degree signs lets "45°" parse as 45; text that does not parse gives 0, and "270"
    // clamps to 180.
    digits.remove(QChar(0x00B0));
    bool ok = false;
    const int value = digits.trimmed().toInt(&ok, 10);
    return ok ? std::clamp(value, -180, 180) : 0;
}

QString verticalForm(const QString& text) {
    QStringList parts;
    for (const QChar c : text) {
        parts << QString(c);
    }
    return parts.join(QLatin1Char('\n'));
}

int textAlignment(int index) {
    const int horizontal = index == 1   ? Qt::AlignHCenter
                           : index == 2 ? Qt::AlignRight
                                        : Qt::AlignLeft;
    // Index 1 centres, index 2 right-aligns, and any other index left-aligns, always at the top.
    return horizontal | Qt::AlignTop;
}

int clampFontSize(int typed) {
    return std::clamp(typed, 12, 100);
}

bool hasVisiblePixel(const QImage& image) {
    if (image.isNull()) {
        return false;
    }
    // ARGB32 gives each pixel a readable alpha value; an image with no alpha channel converts
    // fully opaque, so it returns true whenever it has a pixel.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) != 0) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace bar_rules
