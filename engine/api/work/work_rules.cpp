/*
 * Pure arithmetic behind the work facade: rounding for the zoom and angle boxes, the crop and
 * offset of content on a canvas resize, and the blend-mode combo mapping, with a few small
 * helpers.
 */
#include "engine/api/work/work_rules.h"

#include <algorithm>
#include <cmath>

namespace workrules {

int roundHalfUp(double value) {
    // -1.5 gives -1 and 2.5 gives 3, since 0.5 is added before flooring.
    return int(std::floor(value + 0.5));
}

int zoomPercent(float scale) {
    return roundHalfUp(double(scale) * 100.0);
}

int foldedAngle(float degrees) {
    const int a = roundHalfUp(double(degrees));
    const int q = a / 180;  // truncated toward zero
    const int r = a - 180 * q;
    // An odd number of half turns flips the side. -190 gives q -1 and r -10, then 170; 360 gives q
    // 2 and 0.
    if (q % 2 != 0) {
        return a >= 0 ? r - 180 : r + 180;
    }
    return r;
}

namespace {

// One axis: column (or row) 0 keeps the start, 1 centres, 2 keeps the end.
void placeAxis(int oldSize, int newSize, int cell, int* srcStart, int* dstStart) {
    // A shrink (d > 0) crops: the copy starts shift pixels into the old content. A growth makes
    // shift negative and moves the destination instead. Growing 100 to 161 centred gives d -61,
    // shift -30, source 0 and destination 30.
    const int d = oldSize - newSize;
    int shift = 0;
    if (cell == 2) {
        shift = d;
    } else if (cell == 1) {
        shift = d / 2;  // truncated toward zero
    }
    *srcStart = std::max(shift, 0);
    *dstStart = std::max(-shift, 0);
}

}  // namespace

CanvasPlacement canvasPlacement(int oldWidth, int oldHeight, int newWidth, int newHeight,
                                bool scaleContent, int anchor) {
    CanvasPlacement p;
    p.oldWidth = oldWidth;
    p.oldHeight = oldHeight;
    p.newWidth = newWidth;
    p.newHeight = newHeight;
    p.image = scaleContent;
    if (scaleContent) {
        return p;
    }
    anchor = std::clamp(anchor, 0, 8);
    placeAxis(oldWidth, newWidth, anchor % 3, &p.srcStartX, &p.dstStartX);
    placeAxis(oldHeight, newHeight, anchor / 3, &p.srcStartY, &p.dstStartY);
    p.imgWidth = std::min(oldWidth, newWidth);
    p.imgHeight = std::min(oldHeight, newHeight);
    return p;
}

namespace {
constexpr int kComboModes[11] = {0, 4, 1, 5, 3, 2, 6, 7, 8, 9, 10};
}

int blendModeForComboIndex(int index) {
    return index >= 0 && index <= 10 ? kComboModes[index] : -1;
}

int comboIndexForBlendMode(int mode) {
    // The search starts at 1, so mode 0 and any mode not listed both map to index 0.
    for (int i = 1; i <= 10; ++i) {
        if (kComboModes[i] == mode) {
            return i;
        }
    }
    return 0;
}

QString layerDisplayName(const QString& name, int layerNo) {
    return name.isEmpty() ? QStringLiteral("图层") + QString::number(layerNo) : name;
}

quint32 memoryBytes(int width, int height, int memberCount) {
    return quint32(width) * quint32(height) * 4u * quint32(memberCount);
}

bool isSameDocument(const QString& target, const QString& documentPath) {
    return target.toLower() == documentPath.toLower();
}

}  // namespace workrules
