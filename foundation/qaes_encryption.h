#pragma once

#include <QByteArray>
#include <QObject>

#include <array>

// AES (FIPS-197) over byte arrays: 128, 192 and 256-bit keys, the ECB, CBC, CFB and OFB
// modes and zero, PKCS#7 and ISO/IEC 7816-4 padding. One object serves one operation and
// lives on the stack; objects share nothing, so any thread may use its own.
//
// Input the cipher cannot handle gives an empty result instead of reading past a buffer:
// a key shorter than the level's key length, an IV that is not one block in any mode but
// ECB, and cipher text that is not a whole number of blocks.
class QAESEncryption : public QObject {
    Q_OBJECT
public:
    // The numeric values are part of the interface; any other level value is AES-128.
    enum Level { Aes128 = 0, Aes192 = 1, Aes256 = 2 };
    enum Mode { Ecb = 0, Cbc = 1, Cfb = 2, Ofb = 3 };
    enum Padding { Zero = 0, Pkcs7 = 1, Iso = 2 };

    static constexpr int kBlockSize = 16;

    QAESEncryption(Level level, Mode mode, Padding padding = Iso);

    // Pads with the object's scheme, then enciphers.
    QByteArray encrypt(const QByteArray& plain, const QByteArray& key,
                       const QByteArray& iv = QByteArray());
    // Deciphers; the padding stays in the result (see stripPadding).
    QByteArray decrypt(const QByteArray& cipherText, const QByteArray& key,
                       const QByteArray& iv = QByteArray());
    // `data` without the object's padding scheme at its end.
    QByteArray stripPadding(const QByteArray& data) const;
    // The expanded key schedule, Nb * (Nr + 1) words as bytes; empty for a short key.
    QByteArray expandKey(const QByteArray& key) const;

    static QByteArray encryptOnce(Level level, Mode mode, const QByteArray& plain,
                                  const QByteArray& key, const QByteArray& iv = QByteArray(),
                                  Padding padding = Iso);
    static QByteArray decryptOnce(Level level, Mode mode, const QByteArray& cipherText,
                                  const QByteArray& key, const QByteArray& iv = QByteArray(),
                                  Padding padding = Iso);
    static QByteArray stripPadding(const QByteArray& data, Padding padding);
    static QByteArray keyScheduleFor(Level level, Mode mode, const QByteArray& key);

private:
    // Round keys as big-endian words, enough for AES-256 (Nb * (14 + 1)).
    using Schedule = std::array<quint32, 60>;

    bool expandEncryptionKey(const QByteArray& key, Schedule& w) const;
    void makeDecryptionKey(const Schedule& w, Schedule& dw) const;
    void encryptBlock(const Schedule& w, const uchar* in, uchar* out) const;
    // XORs the result with `chain` (one block) when it is given.
    void decryptBlock(const Schedule& dw, const uchar* in, uchar* out,
                      const uchar* chain = nullptr) const;
    bool ivIsUsable(const QByteArray& iv) const;

    Mode mode_;
    Padding padding_;
    int nk_;  // key length in 32-bit words
    int nr_;  // number of rounds
};
