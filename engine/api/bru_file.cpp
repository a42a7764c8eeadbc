/*
 * Reads and writes the .bru layout of a file held in memory. parse checks the magic, the size
 * field and the version. For version 1 it reads the single record header inside the file header;
 * for later versions it walks record by record using each one's stored end offset. layOut turns
 * four sizes into consecutive spans. build fills each record header after that record's data is
 * appended, and fills the file header last, once the total size is known.
 */
#include "engine/api/bru_file.h"

#include <QtEndian>

#include "foundation/byte_order.h"

namespace bru {

namespace {

constexpr char kMagic[] = "zovbru";
constexpr int kMagicSize = 6;

bool readInt(const QByteArray& file, qint64 offset, qint32* out) {
    quint32 value = 0;
    // False when readU32Be refuses the offset, in which case out is left unwritten.
    if (!readU32Be(reinterpret_cast<const uchar*>(file.constData()), file.size(), offset, &value)) {
        return false;
    }
    *out = qint32(value);
    return true;
}

// The four parts laid out from `start` in the order brush, icon, shape,
// texture, all of which must end by `end`.
Record layOut(qint32 brushSize, qint32 iconSize, qint32 shapeSize, qint32 textureSize, qint64 start,
              qint64 end) {
    Record r;
    if (brushSize <= 0 || iconSize < 0 || shapeSize < 0 || textureSize < 0) {
        return r;
    }
    // Summed in 64 bits so that large sizes cannot wrap. Sizes 40, 0, 10 and 5 from start 150 need
    // an end of 205 or more: the brush lies at 150, the empty icon and the shape at 190, and the
    // texture at 200.
    const qint64 total = qint64(brushSize) + iconSize + shapeSize + textureSize;
    if (start > end || total > end - start) {
        return r;
    }
    r.brush = {start, brushSize};
    r.icon = {r.brush.offset + r.brush.size, iconSize};
    r.shape = {r.icon.offset + r.icon.size, shapeSize};
    r.texture = {r.shape.offset + r.shape.size, textureSize};
    r.usable = true;
    return r;
}

void putInt(QByteArray* out, int offset, qint32 value) {
    qToBigEndian<qint32>(value, out->data() + offset);
}

}  // namespace

Contents parse(const QByteArray& file) {
    Contents c;
    const qint64 size = file.size();
    // The magic is compared as text up to its first zero byte.
    const QByteArray magic = file.left(kMagicSize);
    const int zero = magic.indexOf('\0');
    if (QByteArray(zero < 0 ? magic : magic.left(zero)) != QByteArray(kMagic)) {
        return c;
    }
    qint32 version = 0;
    qint32 declared = 0;
    if (!readInt(file, kMagicSize, &version) || !readInt(file, kMagicSize + 4, &declared)) {
        c.status = Status::SizeMismatch;
        return c;
    }
    // Compared in 32 bits because the field keeps only the low 32 bits; requiring a size of 100 or
    // more also keeps the header reads below inside the file.
    if (quint32(declared) != quint32(size) || size < kHeaderSize) {
        c.status = Status::SizeMismatch;
        return c;
    }
    c.version = version;
    if (version > kWrittenVersion) {
        c.status = Status::BadVersion;
        return c;
    }
    c.status = Status::Ok;
    if (version == 1) {
        qint32 v[6] = {};
        for (int i = 0; i < 6; ++i) {
            // Offsets 14 to 37 lie inside the 100-byte header, so these reads succeed.
            readInt(file, 14 + 4 * i, &v[i]);
        }
        c.records.append(layOut(v[2], v[3], v[4], v[5], kHeaderSize, size));
        return c;
    }
    qint64 pos = kHeaderSize;
    while (pos != size) {
        // The 50 bytes left cover all seven integers read below.
        if (size - pos < kRecordHeaderSize) {
            break;
        }
        qint32 v[7] = {};
        for (int i = 0; i < 7; ++i) {
            readInt(file, pos + 4 * i, &v[i]);
        }
        // The end offset is stored in 32 bits; files this large are refused
        // before they get here, so it is the whole offset.
        const qint64 next = qint64(quint32(v[6]));
        // Requiring the end to lie past the header also makes pos grow on every pass, so the walk
        // ends.
        if (next < pos + kRecordHeaderSize || next > size) {
            break;
        }
        c.records.append(layOut(v[2], v[3], v[4], v[5], pos + kRecordHeaderSize, next));
        pos = next;
    }
    return c;
}

QByteArray build(const QList<OutRecord>& records) {
    QByteArray out(kHeaderSize, '\0');
    for (const OutRecord& r : records) {
        const int start = out.size();
        out.append(QByteArray(kRecordHeaderSize, '\0'));
        out.append(r.brush);
        out.append(r.shape);
        out.append(r.texture);
        putInt(&out, start, r.shapeIsBuiltin ? 1 : 0);
        putInt(&out, start + 4, r.textureIsBuiltin ? 1 : 0);
        putInt(&out, start + 8, r.brush.size());
        // No icon is written, so the shape follows the brush directly, which is the order layOut
        // expects.
        putInt(&out, start + 12, 0);
        putInt(&out, start + 16, r.shape.size());
        putInt(&out, start + 20, r.texture.size());
        putInt(&out, start + 24, out.size());
    }
    memcpy(out.data(), kMagic, kMagicSize);
    putInt(&out, kMagicSize, kWrittenVersion);
    putInt(&out, kMagicSize + 4, out.size());
    return out;
}

}  // namespace bru
