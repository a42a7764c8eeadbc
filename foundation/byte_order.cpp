/*
 * Converts integers to and from fixed-width little-endian and big-endian byte sequences. The
 * writers allocate a fresh array with new[] and fill it by shifting the unsigned value right one
 * byte at a time. The readers build values through the loaders in the anonymous namespace, which
 * the unchecked int-offset forms and the checked forms share. The checked forms first ask fits()
 * whether the whole field lies inside the buffer, and only then load the value and store it
 * through out.
 */
#include "foundation/byte_order.h"

namespace {

quint32 loadLe32(const uchar* p) {
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

quint32 loadBe32(const uchar* p) {
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

quint64 loadBe64(const uchar* p) {
    // Every byte is widened as unsigned before shifting, so no top bit can
    // spread into the other positions.
    return (quint64(loadBe32(p)) << 32) | quint64(loadBe32(p + 4));
}

// The test is size - offset >= width rather than offset + width <= size, so a huge offset cannot
// overflow, and offset <= size keeps the subtraction non-negative; for example, size 10, offset 7
// and width 4 gives 3 >= 4, which is false.
bool fits(const uchar* data, qint64 size, qint64 offset, qint64 width) {
    return data && size >= 0 && offset >= 0 && offset <= size && size - offset >= width;
}

}  // namespace

uchar* u32ToLeBytes(int value) {
    // Converting to quint32 first makes the right shifts work on an unsigned value, so -1 yields
    // four 0xff bytes.
    const quint32 v = quint32(value);
    auto* out = new uchar[4];
    for (int i = 0; i < 4; ++i) {
        out[i] = uchar(v >> (8 * i));
    }
    return out;
}

uchar* u32ToBeBytes(int value) {
    const quint32 v = quint32(value);
    auto* out = new uchar[4];
    for (int i = 0; i < 4; ++i) {
        out[i] = uchar(v >> (8 * (3 - i)));
    }
    return out;
}

uchar* u16ToBeBytes(int value) {
    const quint32 v = quint32(value);
    auto* out = new uchar[2];
    // Only the low 16 bits survive: 0x12345 gives the bytes 0x23 and 0x45.
    out[0] = uchar(v >> 8);
    out[1] = uchar(v);
    return out;
}

uchar* u64ToBeBytes(qint64 value) {
    const quint64 v = quint64(value);
    auto* out = new uchar[8];
    for (int i = 0; i < 8; ++i) {
        out[i] = uchar(v >> (8 * (7 - i)));
    }
    return out;
}

int readU32Le(const uchar* data, int offset) {
    // The unsigned word is reinterpreted as int, so the bytes ff ff ff ff read back as -1.
    return qint32(loadLe32(data + offset));
}

int readU32Be(const uchar* data, int offset) {
    return qint32(loadBe32(data + offset));
}

qint64 readI64Be(const uchar* data, int offset) {
    return qint64(loadBe64(data + offset));
}

bool readU32Le(const uchar* data, qint64 size, qint64 offset, quint32* out) {
    if (!out || !fits(data, size, offset, 4)) {
        return false;
    }
    *out = loadLe32(data + offset);
    return true;
}

bool readU32Be(const uchar* data, qint64 size, qint64 offset, quint32* out) {
    if (!out || !fits(data, size, offset, 4)) {
        return false;
    }
    *out = loadBe32(data + offset);
    return true;
}

bool readI64Be(const uchar* data, qint64 size, qint64 offset, qint64* out) {
    if (!out || !fits(data, size, offset, 8)) {
        return false;
    }
    *out = qint64(loadBe64(data + offset));
    return true;
}
