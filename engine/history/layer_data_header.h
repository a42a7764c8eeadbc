#pragma once

#include <QString>

// The fixed 100-byte head of a layer-data file (all integers big-endian):
//   0   3   tag "zov" (no terminator)
//   3   4   version (2)
//   7   4   layer texture width
//   11  4   layer texture height
//   15  1   compressed: 1 when the blocks are LZ4 blocks
//   16  84  zero bytes
// Blocks follow up to the end of the file; see LayerDataBlock.
struct LayerDataHeader {
    static constexpr int kSize = 100;
    static constexpr int kVersion = 2;
    // The program's tag; a file that does not begin with it is not a layer-data file.
    static const char* tagText() { return "zov"; }

    QString tag;
    qint32 version = 0;
    qint32 width = 0;
    qint32 height = 0;
    bool compressed = false;
};
