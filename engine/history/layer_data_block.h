#pragma once

#include <QtGlobal>
#include <memory>

// One band of a layer as stored in a layer-data file. On disk each block is
// six big-endian int32 (raw size, packed size, x, y, width, height) followed
// by `packed size` bytes of one raw LZ4 block. The pixels are `height` rows of
// `width` RGBA pixels in texture row order: the first row is texture row y,
// counted from the bottom edge of the layer.
struct LayerDataBlock {
    static constexpr int kHeaderSize = 24;

    std::unique_ptr<char[]> pixels;  // rawSize bytes
    qint64 capacity = 0;             // bytes allocated at pixels, at least rawSize
    qint32 rawSize = 0;
    qint32 x = 0;
    qint32 y = 0;
    qint32 width = 0;
    qint32 height = 0;
};
