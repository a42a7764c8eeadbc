#pragma once

#include <QByteArray>
#include <QList>

// The ".bru" brush file, in which single brushes travel between users. All
// integers are 32-bit, big-endian.
//
//   header, 100 bytes: "zovbru" (6 bytes, no terminator), version (3 when
//     written; 1, 2 and 3 are read), the file size (low 32 bits), 86 reserved
//     bytes (zero; version 1 keeps its one record header at offset 14).
//   versions 2 and 3: records back to back from offset 100, each a 50-byte
//     header - shape flag, texture flag (1 for a built-in or package image
//     name), brush size, icon size (0 when written), shape size, texture size,
//     the absolute offset of the record's end, 22 reserved bytes - followed by
//     the Brush record and the icon, shape and texture images.
//   version 1: exactly one brush; six integers at offset 14 (the flags and the
//     four sizes, no end offset), the Brush at 100, then the images.
//
// Nothing here touches the disk: the reader checks a whole file held in
// memory and hands back where each part lies; the brush store copies them.
namespace bru {

constexpr int kHeaderSize = 100;
constexpr int kRecordHeaderSize = 50;
constexpr int kWrittenVersion = 3;
// Larger files are refused before they are read (brush images are small).
constexpr qint64 kMaxFileSize = 256LL * 1024 * 1024;

// One part of a record: where it lies in the file.
struct Span {
    qint64 offset = 0;
    qint64 size = 0;
};

struct Record {
    // False when the sizes do not fit the record or the brush size is not
    // positive: the record imports nothing.
    bool usable = false;
    Span brush;
    Span icon;
    Span shape;
    Span texture;
};

enum class Status {
    Ok,
    BadMagic,      // not a brush file
    SizeMismatch,  // the size field is not the file's size
    BadVersion,    // a version newer than this program reads
};

struct Contents {
    Status status = Status::BadMagic;
    int version = 0;
    QList<Record> records;
};

// Reads the layout of a whole file. The record walk stops at a record whose
// header does not fit, or whose end offset does not move past its header or
// lies beyond the file; the records before it stay.
Contents parse(const QByteArray& file);

// Builds a file. Each brush comes with its encoded record, its shape and
// texture bytes and the two flags.
struct OutRecord {
    QByteArray brush;
    QByteArray shape;
    QByteArray texture;
    bool shapeIsBuiltin = false;
    bool textureIsBuiltin = false;
};
QByteArray build(const QList<OutRecord>& records);

}  // namespace bru
