#pragma once

#include <QtGlobal>

// PackBits run-length packing of one row of bytes, as PSD channel data
// stores it. `out` must hold at least packBitsBound(n) bytes; answers the
// number of packed bytes written. A row of n >= 1 bytes.
int packBits(const uchar* row, int n, uchar* out);
// The most bytes packBits can write for a row of n bytes.
inline int packBitsBound(int n) {
    return n + (n + 126) / 127 + 1;
}
