#include "engine/history/layer_data_bands.h"

QVector<LayerDataBand> layerDataBands(const IntRect& rect, int layerHeight) {
    QVector<LayerDataBand> bands;
    if (rect.isEmpty() || rect.top < 0 || rect.bottom > layerHeight) {
        return bands;
    }
    // Texture rows run bottom-up: canvas rows [top, bottom) are texture rows
    // [H - bottom, H - top).
    qint32 rows = rect.bottom - rect.top;
    qint32 y = layerHeight - rect.bottom;
    const qint32 end = y + rows;
    while (y < end) {
        const qint32 n = qMin(rows, kLayerDataBandRows);
        bands.append({rect.left, y, rect.right - rect.left, n});
        y += kLayerDataBandRows;
        rows -= kLayerDataBandRows;
    }
    return bands;
}
