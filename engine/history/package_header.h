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
    // The index is read whole; a real one holds a few hundred bytes per member.
    static constexpr qint64 kMaxIndexLength = 64 * 1024 * 1024;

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

// What the head of a package says about a file of `size` bytes, judged in the
// order the reader reports its refusals: shorter than a header, no magic, a
// newer format, a stored size that is not the file's, an index that does not
// lie between the header and the end. `head` holds the file's first bytes
// (all of them when the file is shorter than a header). On Sound, `header`
// (when given) receives the fields.
enum class PackageHeadCheck { Sound, TooShort, NoMagic, NewerVersion, WrongSize, IndexOutside };
PackageHeadCheck checkPackageHead(const QByteArray& head, qint64 size, PackageHeader* header);
