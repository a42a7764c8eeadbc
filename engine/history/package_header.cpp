/*
 * Writes and checks the fixed package head. toBytes puts the magic and four big-endian fields into
 * a zero-filled buffer. parse reads the fields back without looking at the magic. checkPackageHead
 * combines both with size and bounds tests, classifying a file's first bytes into one verdict and
 * stopping at the first test that fails.
 */
#include "engine/history/package_header.h"

#include <cstring>

#include "foundation/byte_order.h"

namespace {

// Writes the low `bytes` bytes of value, most significant first; e.g. 34 with bytes 4 gives 00 00
// 00 22, and higher bits are dropped.
void putBe(char* out, quint64 value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out[i] = char(value >> (8 * (bytes - 1 - i)));
    }
}

}  // namespace

QByteArray PackageHeader::toBytes() const {
    // Starting from all zeros leaves every byte after the fields zero without writing them.
    QByteArray out(kSize, '\0');
    char* p = out.data();
    // Copies exactly kMagicLength bytes, so the literal's terminator is never stored.
    std::memcpy(p, magic(), kMagicLength);
    putBe(p + 8, version, 4);
    putBe(p + 12, quint64(fileSize), 8);
    putBe(p + 20, quint64(indexOffset), 8);
    putBe(p + 28, quint64(indexLength), 8);
    return out;
}

bool PackageHeader::hasMagic(const char* data, qint64 size) {
    if (!data || size < kMagicLength) {
        return false;
    }
    const QByteArray head(data, kMagicLength);
    // Cutting at the first zero byte makes any zero inside the eight bytes produce text shorter
    // than the magic, so the comparison fails.
    const int nul = head.indexOf('\0');
    return (nul < 0 ? head : head.left(nul)) == QByteArray(magic());
}

bool PackageHeader::parse(const char* data, qint64 size) {
    // All kSize bytes are required, not just the 36 that hold fields, so a shorter head fails even
    // when its fields are present.
    if (!data || size < kSize) {
        return false;
    }
    const uchar* p = reinterpret_cast<const uchar*>(data);
    return readU32Be(p, size, 8, &version) && readI64Be(p, size, 12, &fileSize) &&
           readI64Be(p, size, 20, &indexOffset) && readI64Be(p, size, 28, &indexLength);
}

PackageHeadCheck checkPackageHead(const QByteArray& head, qint64 size, PackageHeader* out) {
    PackageHeader header;
    // `size` is the file's size and `head` is what was read; both must reach kSize, and a parse
    // failure is also reported as TooShort.
    if (size < PackageHeader::kSize || !header.parse(head.constData(), head.size())) {
        return PackageHeadCheck::TooShort;
    }
    if (!PackageHeader::hasMagic(head.constData(), head.size())) {
        return PackageHeadCheck::NoMagic;
    }
    // Older versions pass; only a number above kVersion is refused.
    if (header.version > PackageHeader::kVersion) {
        return PackageHeadCheck::NewerVersion;
    }
    if (header.fileSize != size) {
        return PackageHeadCheck::WrongSize;
    }
    // indexOffset > size - indexLength is offset + length > size without overflow, since
    // indexLength is already positive and capped; e.g. size 1000 and length 100 allow offsets 200
    // to 900.
    if (header.indexLength <= 0 || header.indexLength > PackageHeader::kMaxIndexLength ||
        header.indexOffset < PackageHeader::kSize ||
        header.indexOffset > size - header.indexLength) {
        return PackageHeadCheck::IndexOutside;
    }
    if (out) {
        *out = header;
    }
    return PackageHeadCheck::Sound;
}
