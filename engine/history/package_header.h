#pragma once

#include <QByteArray>
#include <QtGlobal>

// The fixed 200-byte head of a ".zov" document package (integers big-endian):
//   0   8    magic "8E9E23DF" (no terminator)
//   8   4    format version (34)
//   12  8    total size of the package (signed)
//   20  8    offset of the index record (signed)
//   28  8    length of the index record (signed)
//   36  164  zero bytes
// The member files follow from offset 200 back to back; the index (an
// ExportDraftInfo naming each member's path, offset and length) comes last.
struct PackageHeader {
    static constexpr int kSize = 200;
    static constexpr quint32 kVersion = 34;
    static const char* magic() { return "8E9E23DF"; }
    static constexpr int kMagicLength = 8;

    quint32 version = kVersion;
    qint64 fileSize = 0;
    qint64 indexOffset = 0;
    qint64 indexLength = 0;

    QByteArray toBytes() const;
    // True when `data` (at least kSize bytes) begins with the magic, compared
    // as text up to its first zero byte.
    static bool hasMagic(const char* data, qint64 size);
    // Reads the fields of the first kSize bytes of `data`; false when fewer
    // are given. The magic is not checked.
    bool parse(const char* data, qint64 size);
};
