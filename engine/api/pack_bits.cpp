#include "engine/api/pack_bits.h"

// Runs of two or more equal bytes are written as (1 - length, byte), up to
// 128 bytes a run; everything else goes into literal blocks of
// (count - 1, bytes...), up to 128 bytes. The block sizes follow the reader
// Photoshop documents, so the packed rows compare byte for byte.
int packBits(const uchar* row, int n, uchar* out) {
    if (n <= 0) {
        return 0;
    }
    if (n == 1) {
        out[0] = 0;
        out[1] = row[0];
        return 2;
    }
    int written = 0;
    int literalStart = 0;
    int literalCount = 0;
    auto flushLiteral = [&] {
        if (literalCount > 0) {
            out[written++] = uchar(literalCount - 1);
            for (int k = 0; k < literalCount; ++k) {
                out[written++] = row[literalStart + k];
            }
            literalCount = 0;
        }
    };
    int i = 0;
    while (i < n) {
        if (i + 1 < n && row[i] == row[i + 1]) {
            flushLiteral();
            const uchar value = row[i];
            int runLength = 2;
            i += 2;
            while (i < n && row[i] == value) {
                if (runLength == 128) {
                    // A full run stays open one byte longer than it may be
                    // written: 127 go out and the 128th starts the next run.
                    out[written++] = uchar(1 - 127);
                    out[written++] = value;
                    runLength = 1;
                }
                ++runLength;
                ++i;
            }
            out[written++] = uchar(1 - runLength);
            out[written++] = value;
            continue;
        }
        if (i + 1 < n && literalCount == 127) {
            flushLiteral();
        }
        if (literalCount == 0) {
            literalStart = i;
        }
        ++literalCount;
        ++i;
    }
    flushLiteral();
    return written;
}
