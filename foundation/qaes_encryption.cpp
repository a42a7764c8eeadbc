/*
 * AES built on lookup tables that makeTables derives at compile time from GF(2^8) arithmetic, with
 * static_asserts checking sample S-box entries. encrypt and decrypt check the IV and key, expand
 * the key into a Schedule, then run encryptBlock, or decryptBlock with the reversed schedule from
 * makeDecryptionKey, over each 16-byte block as the mode dictates. Padding is appended before
 * enciphering but stays after deciphering; stripPadding removes it as a separate step. The static
 * helpers build a temporary object for a single call.
 */
#include "foundation/qaes_encryption.h"

#include <cstring>
#include <limits>

namespace {

constexpr int kBlock = QAESEncryption::kBlockSize;

// GF(2^8) arithmetic modulo x^8 + x^4 + x^3 + x + 1.
constexpr uchar xtime(uchar x) {
    // Multiplies by x (that is, 2): shift left and, when the top bit falls off, XOR in 0x1b, the
    // low byte of the modulus; xtime(0x80) gives 0x100 ^ 0x1b, cut to 0x1b.
    return uchar((x << 1) ^ ((x & 0x80) ? 0x1b : 0x00));
}

// Shift-and-add: for each set bit of b, from low to high, XORs in the current a, which is doubled
// each step; gmul(0x57, 0x13) = 0x57 ^ 0xae ^ 0x07 = 0xfe.
constexpr uchar gmul(uchar a, uchar b) {
    uchar p = 0;
    while (b) {
        if (b & 1) {
            p ^= a;
        }
        a = xtime(a);
        b >>= 1;
    }
    return p;
}

// Rotates a byte left; makeTables uses shifts from 1 to 4 only.
constexpr uchar rotl8(uchar x, int s) {
    return uchar((x << s) | (x >> (8 - s)));
}
// A shift of 0 is handled apart because shifting a 32-bit value by 32 is undefined behaviour.
constexpr quint32 rotr32(quint32 x, int s) {
    return s == 0 ? x : (x >> s) | (x << (32 - s));
}

// The S-box, its inverse and the combined round tables (SubBytes, ShiftRows and
// MixColumns of one byte as one word) are derived at compile time from the field
// arithmetic, exactly as the standard defines the S-box, so there is no hand-typed
// table to get wrong. Te[k] / Td[k] are Te[0] / Td[0] rotated by k bytes.
struct Tables {
    std::array<uchar, 256> sbox{};
    std::array<uchar, 256> inv{};
    // te[k][x] is the contribution of state byte x in row k to its column after SubBytes and
    // MixColumns, so a full round column is four lookups XORed together.
    std::array<std::array<quint32, 256>, 4> te{};
    // td[k][x] plays the same role for InvSubBytes followed by InvMixColumns.
    std::array<std::array<quint32, 256>, 4> td{};
};

constexpr Tables makeTables() {
    Tables t{};
    for (int x = 0; x < 256; ++x) {
        // x^254 is the multiplicative inverse of x (and 0 for 0).
        uchar inverse = 1;
        uchar base = uchar(x);
        // Square-and-multiply over the bits of 254 (binary 11111110): inverse collects base^2
        // through base^128, whose exponents sum to 254; for x = 0 every multiplied power is 0, so
        // inverse ends as 0.
        for (int e = 254; e; e >>= 1) {
            if (e & 1) {
                inverse = gmul(inverse, base);
            }
            base = gmul(base, base);
        }
        // The affine step: the inverse XORed with its rotations by 1 to 4 bits and with 0x63; for
        // x = 0 this gives sbox[0] = 0x63, as asserted below.
        const uchar s = uchar(inverse ^ rotl8(inverse, 1) ^ rotl8(inverse, 2) ^ rotl8(inverse, 3) ^
                              rotl8(inverse, 4) ^ 0x63);
        t.sbox[x] = s;
        // The S-box is a permutation, so writing inv at index s fills each of its 256 entries
        // exactly once.
        t.inv[s] = uchar(x);
    }
    for (int x = 0; x < 256; ++x) {
        const uchar s = t.sbox[x];
        // MixColumns column (2, 1, 1, 3) applied to s, from the most significant byte down; this
        // is the word for a byte in row 0.
        const quint32 e = (quint32(gmul(s, 2)) << 24) | (quint32(s) << 16) | (quint32(s) << 8) |
                          quint32(gmul(s, 3));
        const uchar si = t.inv[x];
        // InvMixColumns column (14, 9, 13, 11) applied to the inverse S-box output, for the
        // equivalent inverse cipher.
        const quint32 d = (quint32(gmul(si, 14)) << 24) | (quint32(gmul(si, 9)) << 16) |
                          (quint32(gmul(si, 13)) << 8) | quint32(gmul(si, 11));
        for (int k = 0; k < 4; ++k) {
            // Rotating right by 8 * k moves the coefficients down k rows, matching the byte's row
            // position.
            t.te[k][x] = rotr32(e, 8 * k);
            t.td[k][x] = rotr32(d, 8 * k);
        }
    }
    return t;
}

// Evaluated during compilation; the asserts below stop the build if the derived values do not
// match known entries.
constexpr Tables kT = makeTables();
static_assert(kT.sbox[0x00] == 0x63 && kT.sbox[0x53] == 0xed && kT.sbox[0xff] == 0x16,
              "S-box differs from the standard");
static_assert(kT.inv[0x63] == 0x00 && kT.inv[0xed] == 0x53, "inverse S-box is not the inverse");

// Big-endian: the first byte lands in the top 8 bits, so a shift of 24 selects row 0 of a column,
// 16 row 1, and so on.
inline quint32 load32(const uchar* p) {
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

inline void store32(uchar* p, quint32 v) {
    p[0] = uchar(v >> 24);
    p[1] = uchar(v >> 16);
    p[2] = uchar(v >> 8);
    p[3] = uchar(v);
}

// Used only by key expansion, which needs plain S-box substitution of each byte without
// MixColumns.
inline quint32 subWord(quint32 w) {
    return (quint32(kT.sbox[w >> 24]) << 24) | (quint32(kT.sbox[(w >> 16) & 0xff]) << 16) |
           (quint32(kT.sbox[(w >> 8) & 0xff]) << 8) | quint32(kT.sbox[w & 0xff]);
}

// Goes through two quint64 values with memcpy, so neither block needs any alignment; dst may equal
// src.
inline void xorBlock(uchar* dst, const uchar* src) {
    quint64 d[2];
    quint64 s[2];
    memcpy(d, dst, kBlock);
    memcpy(s, src, kBlock);
    d[0] ^= s[0];
    d[1] ^= s[1];
    memcpy(dst, d, kBlock);
}

// Appends the padding of `padding` to `data`; false for an unknown scheme.
bool appendPadding(QByteArray& data, QAESEncryption::Padding padding) {
    // Bytes missing to the next block boundary, and 0 when the size is already a multiple: 20
    // bytes gives p = 12.
    const int p = (kBlock - data.size() % kBlock) % kBlock;
    switch (padding) {
        case QAESEncryption::Zero:
            data.append(p, '\0');
            return true;
        case QAESEncryption::Pkcs7: {
            // PKCS#7 always pads, adding a full block of sixteen 0x10 bytes when p is 0, so the
            // last byte always gives the length; 20 bytes gets twelve 0x0c bytes.
            const int n = p == 0 ? kBlock : p;
            data.append(n, char(n));
            return true;
        }
        // ISO appends 0x80 followed by p - 1 zeros only when the data is not block-aligned;
        // aligned data, like aligned data under Zero, gets nothing.
        case QAESEncryption::Iso:
            if (p > 0) {
                data.append(char(0x80));
                data.append(p - 1, '\0');
            }
            return true;
    }
    // Reached only for a Padding value outside the enum, which makes encrypt return empty.
    return false;
}

}  // namespace

// Nk and Nr per level are 4/10, 6/12 and 8/14; any other level value falls to AES-128 in the
// default branch.
QAESEncryption::QAESEncryption(Level level, Mode mode, Padding padding)
    : QObject(nullptr), mode_(mode), padding_(padding) {
    switch (level) {
        case Aes192:
            nk_ = 6;
            nr_ = 12;
            break;
        case Aes256:
            nk_ = 8;
            nr_ = 14;
            break;
        default:
            nk_ = 4;
            nr_ = 10;
            break;
    }
}

// ECB uses no IV, so any IV, even an empty one, is accepted there; every other mode needs exactly
// 16 bytes.
bool QAESEncryption::ivIsUsable(const QByteArray& iv) const {
    return mode_ == Ecb || iv.size() == kBlock;
}

bool QAESEncryption::expandEncryptionKey(const QByteArray& key, Schedule& w) const {
    // A longer key is used by its first 4 * Nk bytes; a shorter one cannot be
    // expanded without reading past it.
    if (key.size() < 4 * nk_) {
        return false;
    }
    const auto* k = reinterpret_cast<const uchar*>(key.constData());
    // The first Nk words of the schedule are the key itself, read big-endian.
    for (int i = 0; i < nk_; ++i) {
        w[i] = load32(k + 4 * i);
    }
    uchar rcon = 0x01;
    // Nb * (Nr + 1) words: 44 for AES-128, 52 for AES-192 and 60 for AES-256, which fills Schedule
    // exactly.
    const int total = 4 * (nr_ + 1);
    for (int i = nk_; i < total; ++i) {
        quint32 temp = w[i - 1];
        // rotr32 by 24 equals a left rotation by 8 (RotWord); rcon is doubled in the field each
        // time: 0x01, 0x02, up to 0x80, then 0x1b and 0x36.
        if (i % nk_ == 0) {
            temp = subWord(rotr32(temp, 24)) ^ (quint32(rcon) << 24);
            rcon = xtime(rcon);
        } else if (nk_ > 6 && i % nk_ == 4) {
            temp = subWord(temp);
        }
        w[i] = w[i - nk_] ^ temp;
    }
    return true;
}

// The equivalent inverse cipher's schedule: round keys in reverse order, the
// inner ones passed through InvMixColumns, so decryption can use the Td tables.
void QAESEncryption::makeDecryptionKey(const Schedule& w, Schedule& dw) const {
    // Round r of dw takes round Nr - r of w; the first and last round keys are copied unchanged.
    for (int r = 0; r <= nr_; ++r) {
        for (int c = 0; c < 4; ++c) {
            const quint32 v = w[4 * (nr_ - r) + c];
            if (r == 0 || r == nr_) {
                dw[4 * r + c] = v;
            } else {
                // td applies the inverse S-box before InvMixColumns, so feeding it sbox[b] cancels
                // that step and leaves InvMixColumns of the raw key byte.
                dw[4 * r + c] = kT.td[0][kT.sbox[v >> 24]] ^ kT.td[1][kT.sbox[(v >> 16) & 0xff]] ^
                                kT.td[2][kT.sbox[(v >> 8) & 0xff]] ^ kT.td[3][kT.sbox[v & 0xff]];
            }
        }
    }
}

void QAESEncryption::encryptBlock(const Schedule& w, const uchar* in, uchar* out) const {
    const auto& te = kT.te;
    const auto& s = kT.sbox;
    // Initial AddRoundKey with the first four schedule words.
    quint32 s0 = load32(in) ^ w[0];
    quint32 s1 = load32(in + 4) ^ w[1];
    quint32 s2 = load32(in + 8) ^ w[2];
    quint32 s3 = load32(in + 12) ^ w[3];
    // In rounds 1 to Nr - 1 each output column takes row 0 from its own column, row 1 from the
    // next, row 2 from two ahead and row 3 from three ahead, which is ShiftRows; the te tables add
    // SubBytes and MixColumns.
    for (int r = 1; r < nr_; ++r) {
        const quint32* k = &w[4 * r];
        const quint32 t0 = te[0][s0 >> 24] ^ te[1][(s1 >> 16) & 0xff] ^ te[2][(s2 >> 8) & 0xff] ^
                           te[3][s3 & 0xff] ^ k[0];
        const quint32 t1 = te[0][s1 >> 24] ^ te[1][(s2 >> 16) & 0xff] ^ te[2][(s3 >> 8) & 0xff] ^
                           te[3][s0 & 0xff] ^ k[1];
        const quint32 t2 = te[0][s2 >> 24] ^ te[1][(s3 >> 16) & 0xff] ^ te[2][(s0 >> 8) & 0xff] ^
                           te[3][s1 & 0xff] ^ k[2];
        const quint32 t3 = te[0][s3 >> 24] ^ te[1][(s0 >> 16) & 0xff] ^ te[2][(s1 >> 8) & 0xff] ^
                           te[3][s2 & 0xff] ^ k[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    // The last round has no MixColumns.
    const quint32* k = &w[4 * nr_];
    // last picks the same shifted bytes but applies only SubBytes, through the plain S-box.
    auto last = [&s](quint32 a, quint32 b, quint32 c, quint32 d) {
        return (quint32(s[a >> 24]) << 24) | (quint32(s[(b >> 16) & 0xff]) << 16) |
               (quint32(s[(c >> 8) & 0xff]) << 8) | quint32(s[d & 0xff]);
    };
    store32(out, last(s0, s1, s2, s3) ^ k[0]);
    store32(out + 4, last(s1, s2, s3, s0) ^ k[1]);
    store32(out + 8, last(s2, s3, s0, s1) ^ k[2]);
    store32(out + 12, last(s3, s0, s1, s2) ^ k[3]);
}

void QAESEncryption::decryptBlock(const Schedule& dw, const uchar* in, uchar* out,
                                  const uchar* chain) const {
    const auto& td = kT.td;
    const auto& si = kT.inv;
    quint32 s0 = load32(in) ^ dw[0];
    quint32 s1 = load32(in + 4) ^ dw[1];
    quint32 s2 = load32(in + 8) ^ dw[2];
    quint32 s3 = load32(in + 12) ^ dw[3];
    // The column order runs the other way (row 1 of column 0 comes from s3), because InvShiftRows
    // moves the rows to the right.
    for (int r = 1; r < nr_; ++r) {
        const quint32* k = &dw[4 * r];
        const quint32 t0 = td[0][s0 >> 24] ^ td[1][(s3 >> 16) & 0xff] ^ td[2][(s2 >> 8) & 0xff] ^
                           td[3][s1 & 0xff] ^ k[0];
        const quint32 t1 = td[0][s1 >> 24] ^ td[1][(s0 >> 16) & 0xff] ^ td[2][(s3 >> 8) & 0xff] ^
                           td[3][s2 & 0xff] ^ k[1];
        const quint32 t2 = td[0][s2 >> 24] ^ td[1][(s1 >> 16) & 0xff] ^ td[2][(s0 >> 8) & 0xff] ^
                           td[3][s3 & 0xff] ^ k[2];
        const quint32 t3 = td[0][s3 >> 24] ^ td[1][(s2 >> 16) & 0xff] ^ td[2][(s1 >> 8) & 0xff] ^
                           td[3][s0 & 0xff] ^ k[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    // CBC's XOR with the previous block is folded into the last round key, which
    // saves a second pass over the output.
    quint32 k[4] = {dw[4 * nr_], dw[4 * nr_ + 1], dw[4 * nr_ + 2], dw[4 * nr_ + 3]};
    // chain is null in ECB; in CBC it is the IV for the first block and the previous cipher block
    // after that.
    if (chain) {
        for (int c = 0; c < 4; ++c) {
            k[c] ^= load32(chain + 4 * c);
        }
    }
    auto last = [&si](quint32 a, quint32 b, quint32 c, quint32 d) {
        return (quint32(si[a >> 24]) << 24) | (quint32(si[(b >> 16) & 0xff]) << 16) |
               (quint32(si[(c >> 8) & 0xff]) << 8) | quint32(si[d & 0xff]);
    };
    store32(out, last(s0, s3, s2, s1) ^ k[0]);
    store32(out + 4, last(s1, s0, s3, s2) ^ k[1]);
    store32(out + 8, last(s2, s1, s0, s3) ^ k[2]);
    store32(out + 12, last(s3, s2, s1, s0) ^ k[3]);
}

QByteArray QAESEncryption::expandKey(const QByteArray& key) const {
    Schedule w{};
    if (!expandEncryptionKey(key, w)) {
        return QByteArray();
    }
    const int words = 4 * (nr_ + 1);
    // Each word is stored big-endian, so AES-128 gives 44 * 4 = 176 bytes.
    QByteArray out(4 * words, Qt::Uninitialized);
    auto* p = reinterpret_cast<uchar*>(out.data());
    for (int i = 0; i < words; ++i) {
        store32(p + 4 * i, w[i]);
    }
    return out;
}

QByteArray QAESEncryption::encrypt(const QByteArray& plain, const QByteArray& key,
                                   const QByteArray& iv) {
    Schedule w{};
    // The size limit leaves room within int for up to a full block of padding before the copy
    // grows.
    if (!ivIsUsable(iv) || !expandEncryptionKey(key, w) ||
        plain.size() > std::numeric_limits<int>::max() - 2 * kBlock) {
        return QByteArray();
    }
    // Padding goes onto a copy, and the loops below encipher that copy in place, block by block.
    QByteArray data = plain;
    if (!appendPadding(data, padding_)) {
        return QByteArray();
    }
    auto* p = reinterpret_cast<uchar*>(data.data());
    const int blocks = data.size() / kBlock;
    // chain holds the IV and then the running feedback block; in ECB it is never set or read.
    uchar chain[kBlock];
    if (mode_ != Ecb) {
        memcpy(chain, iv.constData(), kBlock);
    }
    switch (mode_) {
        case Ecb:
            for (int i = 0; i < blocks; ++i, p += kBlock) {
                encryptBlock(w, p, p);
            }
            break;
        case Cbc:
            for (int i = 0; i < blocks; ++i, p += kBlock) {
                // CBC: the plain block is XORed with the previous cipher block (the IV for the
                // first), then enciphered, and the result becomes the next chain.
                xorBlock(p, chain);
                encryptBlock(w, p, p);
                memcpy(chain, p, kBlock);
            }
            break;
        case Cfb:
            for (int i = 0; i < blocks; ++i, p += kBlock) {
                // CFB: the keystream is the enciphered previous cipher block, so chain is
                // refreshed from p after the XOR.
                encryptBlock(w, chain, chain);
                xorBlock(p, chain);
                memcpy(chain, p, kBlock);
            }
            break;
        case Ofb:
            for (int i = 0; i < blocks; ++i, p += kBlock) {
                // OFB: the keystream depends only on the key and IV, never on the data, so the
                // same loop also deciphers.
                encryptBlock(w, chain, chain);
                xorBlock(p, chain);
            }
            break;
        default:
            return QByteArray();
    }
    return data;
}

QByteArray QAESEncryption::decrypt(const QByteArray& cipherText, const QByteArray& key,
                                   const QByteArray& iv) {
    // A partial last block would make the block loops read past the buffer.
    Schedule w{};
    // An empty cipher text passes these checks and gives an empty result.
    if (!ivIsUsable(iv) || cipherText.size() % kBlock != 0 || !expandEncryptionKey(key, w)) {
        return QByteArray();
    }
    QByteArray out(cipherText.size(), Qt::Uninitialized);
    const auto* in = reinterpret_cast<const uchar*>(cipherText.constData());
    auto* p = reinterpret_cast<uchar*>(out.data());
    const int blocks = cipherText.size() / kBlock;
    uchar chain[kBlock];
    if (mode_ != Ecb) {
        memcpy(chain, iv.constData(), kBlock);
    }
    switch (mode_) {
        case Ecb:
        case Cbc: {
            Schedule dw{};
            // Only ECB and CBC need the inverse cipher; CFB and OFB always encipher and use w
            // directly.
            makeDecryptionKey(w, dw);
            for (int i = 0; i < blocks; ++i, in += kBlock, p += kBlock) {
                // Input and output are separate buffers, so in - kBlock still holds the previous
                // cipher block when CBC chains on it.
                decryptBlock(dw, in, p, mode_ == Ecb ? nullptr : i == 0 ? chain : in - kBlock);
            }
            break;
        }
        case Cfb:
            for (int i = 0; i < blocks; ++i, in += kBlock, p += kBlock) {
                // CFB enciphers the previous cipher block, read from the input, and XORs it into a
                // copy of the current one, so no block depends on earlier output.
                encryptBlock(w, i == 0 ? chain : in - kBlock, p);
                xorBlock(p, in);
            }
            break;
        case Ofb:
            for (int i = 0; i < blocks; ++i, in += kBlock, p += kBlock) {
                encryptBlock(w, chain, chain);
                // Copy the cipher block, then XOR in the keystream: the same steps as the OFB
                // branch of encrypt.
                memcpy(p, in, kBlock);
                xorBlock(p, chain);
            }
            break;
        default:
            return QByteArray();
    }
    return out;
}

QByteArray QAESEncryption::stripPadding(const QByteArray& data) const {
    return stripPadding(data, padding_);
}

QByteArray QAESEncryption::stripPadding(const QByteArray& data, Padding padding) {
    // Empty input comes back as it is under every scheme.
    if (data.isEmpty()) {
        return data;
    }
    switch (padding) {
        case Zero: {
            int n = data.size();
            // Zero: drops every trailing zero byte, including any zeros that ended the original
            // data.
            while (n > 0 && data.at(n - 1) == '\0') {
                --n;
            }
            return data.left(n);
        }
        case Pkcs7: {
            // PKCS#7: only the last byte is read, as signed, so values of 0x80 and above turn
            // negative and are refused; a count of 0 or one longer than the data leaves the data
            // unchanged.
            const int n = qint8(data.at(data.size() - 1));
            if (n < 1 || n > data.size()) {
                return data;
            }
            return data.left(data.size() - n);
        }
        case Iso: {
            // ISO: skips trailing zeros, then cuts at the 0x80 marker, so ...41 80 00 00 gives
            // ...41; without a marker the data comes back whole.
            int i = data.size() - 1;
            while (i >= 0 && data.at(i) == '\0') {
                --i;
            }
            if (i >= 0 && uchar(data.at(i)) == 0x80) {
                return data.left(i);
            }
            return data;
        }
    }
    return data;
}

QByteArray QAESEncryption::encryptOnce(Level level, Mode mode, const QByteArray& plain,
                                       const QByteArray& key, const QByteArray& iv,
                                       Padding padding) {
    // A temporary object serves this one call, so nothing is kept from one call to the next.
    return QAESEncryption(level, mode, padding).encrypt(plain, key, iv);
}

QByteArray QAESEncryption::decryptOnce(Level level, Mode mode, const QByteArray& cipherText,
                                       const QByteArray& key, const QByteArray& iv,
                                       Padding padding) {
    return QAESEncryption(level, mode, padding).decrypt(cipherText, key, iv);
}

QByteArray QAESEncryption::keyScheduleFor(Level level, Mode mode, const QByteArray& key) {
    // Mode and padding do not change the schedule; Iso only fills the constructor argument.
    return QAESEncryption(level, mode, Iso).expandKey(key);
}
