#pragma once

#include <QVector>

#include "engine/render/int_rect.h"

// One band of a layer's modified rectangle, in texture coordinates (y counted
// from the bottom edge), as written to one layer-data block.
struct LayerDataBand {
    qint32 x = 0;
    qint32 y = 0;
    qint32 width = 0;
    qint32 height = 0;
    bool operator==(const LayerDataBand& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

// Bands are at most this many rows high, which bounds the memory of a save to
// one band of pixels plus its compressed form.
constexpr int kLayerDataBandRows = 2500;

// Cuts `rect` (canvas coordinates, y down) of a layer `layerHeight` rows high
// into bands from the lowest canvas row upwards: every band is
// kLayerDataBandRows high except the last, which holds the rest. Empty for an
// empty rectangle or one that leaves the layer's rows.
QVector<LayerDataBand> layerDataBands(const IntRect& rect, int layerHeight);
