#pragma once

#include <QColor>
#include <QList>

// The colour panel's rules on its lists of colours and on the swatch grids,
// apart from the widgets.
namespace color_panel {

constexpr int kMaxMemoryColors = 10;
constexpr int kMaxGroupColors = 40;

// The memory colours after an eyedropper pick: every equal colour goes, the
// pick comes first, and the oldest falls off beyond `cap`.
QList<QColor> rememberPick(QList<QColor> memory, const QColor& pick, int cap = kMaxMemoryColors);
// A colour added to a group at the end; beyond `cap` the first (oldest) goes.
QList<QColor> appendCapped(QList<QColor> colors, const QColor& color, int cap = kMaxGroupColors);

// Deleting the checked colour at `position` of a group of `count` colours.
struct Removal {
    int checkFirst = -1;  // the swatch to check before removing, -1 for none
    bool remove = false;  // whether there is a colour at `position` to remove
};
Removal removalOf(int count, int position);

// An achromatic colour (white, black, a grey) with hue 0, so the ring and the
// sliders always get a defined hue; other colours unchanged.
QColor withDefinedHue(const QColor& color);

// The four kinds of swatch group widget.
enum Kind { RingMemory = 0, PaletteMemory = 1, RingGroup = 2, PaletteGroup = 3 };

struct GridShape {
    int columns = 8;
    int minRows = 1;
    int maxRows = 10;
    int swatchSize = 24;
    int spacing = 3;
};
GridShape gridOf(int kind);
// Swatch rows for `count` colours: one more row than the full rows, so there
// is room for one more colour until the maximum.
int rowsFor(int count, const GridShape& shape);

}  // namespace color_panel
