/*
 * Value-in, value-out helpers for the colour lists and swatch grids, so the widgets only apply the
 * results.
 */
#include "ui/panels/colour/color_panel_rules.h"

#include <algorithm>

namespace color_panel {

QList<QColor> rememberPick(QList<QColor> memory, const QColor& pick, int cap) {
    // Removing before prepending keeps one entry per colour: picking C into [A,B,C] gives [C,A,B].
    memory.removeAll(pick);
    memory.prepend(pick);
    while (memory.size() > cap) {
        memory.removeLast();
    }
    return memory;
}

QList<QColor> appendCapped(QList<QColor> colors, const QColor& color, int cap) {
    colors.append(color);
    while (colors.size() > cap) {
        colors.removeFirst();
    }
    return colors;
}

Removal removalOf(int count, int position) {
    Removal r;
    if (position < 0) {
        return r;
    }
    // Deleting the last colour checks its left neighbour first: count 5, position 4 gives
    // checkFirst 3. A lone colour at position 0 gets none.
    if (position == count - 1 && position > 0) {
        r.checkFirst = position - 1;
    }
    // A position at or past count is an empty swatch, with nothing to remove.
    r.remove = position < count;
    return r;
}

QColor withDefinedHue(const QColor& color) {
    // QColor reports hue -1 for achromatic colours.
    if (color.hsvHue() < 0) {
        return QColor::fromHsv(0, color.hsvSaturation(), color.value(), 255);
    }
    return color;
}

GridShape gridOf(int kind) {
    GridShape shape;
    if (kind == RingMemory || kind == PaletteMemory) {
        shape.columns = 10;
        shape.minRows = 1;
        shape.maxRows = 1;
    } else {
        shape.columns = 8;
        shape.minRows = 1;
        shape.maxRows = 10;
    }
    shape.swatchSize = shape.columns < 9 ? 24 : 20;
    shape.spacing = shape.columns < 9 ? 3 : 2;
    return shape;
}

int rowsFor(int count, const GridShape& shape) {
    // With 8 columns, 16 colours give 16/8+1 = 3 rows, 0 colours give 1, and 200 are clamped to
    // 10; negative counts act as 0.
    return std::clamp(std::max(count, 0) / shape.columns + 1, shape.minRows, shape.maxRows);
}

}  // namespace color_panel
