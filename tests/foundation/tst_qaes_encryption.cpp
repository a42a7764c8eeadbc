/*
 * Checks the AES helper against the standard's single-block and key-schedule vectors and the CBC,
 * CFB and OFB two-block vectors, then checks its three paddings, padding removal, full round trips
 * over every level, mode, padding and length 0–48, and its handling of input it cannot use.
 * Data-driven slots pair a _data method, which builds rows, with a body that reads them through
 * QFETCH. The static one-shot calls (encryptOnce, decryptOnce, stripPadding, keyScheduleFor) and
 * the instance calls on a configured object are both exercised and are expected to agree. Bad key,
 * IV or cipher lengths are expected to give empty results rather than partial output.
 */
#include <QtTest>

#include "foundation/qaes_encryption.h"

using Aes = QAESEncryption;
// Lets the enum types be used as QTest column types and be read back with QFETCH.
Q_DECLARE_METATYPE(QAESEncryption::Level)
Q_DECLARE_METATYPE(QAESEncryption::Mode)
Q_DECLARE_METATYPE(QAESEncryption::Padding)

namespace {

// Test data is written as hex text; fromHex skips characters that are not hex digits, so a typo
// gives a shorter array rather than an error.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// Gives deterministic, non-constant filler: byte i is i*37 + 11 truncated to 8 bits, so bytes 0, 1
// and 2 are 11, 48 and 85. Because 37 is odd, the first 256 bytes are all distinct, so a shifted
// or reordered block fails a compare.
QByteArray counting(int n) {
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i) {
        b[i] = char(i * 37 + 11);
    }
    return b;
}

// The one 128-bit key is shared by row B, key expansion row A.1, the mode vectors and the padding
// tests; the IV is simply bytes 0 to 15.
const QByteArray kKey128 = hex("2b7e151628aed2a6abf7158809cf4f3c");
const QByteArray kIv = hex("000102030405060708090a0b0c0d0e0f");

}  // namespace

class TestQAESEncryption : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The example vectors of the standard's appendices: one block each, no padding.
    void standardVectors_data() {
        QTest::addColumn<Aes::Level>("level");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("cipher");
        // All three C rows share this plaintext, so only the key size changes between them.
        const QByteArray plainC = hex("00112233445566778899aabbccddeeff");
        QTest::newRow("C.1 AES-128") << Aes::Aes128 << hex("000102030405060708090a0b0c0d0e0f")
                                     << plainC << hex("69c4e0d86a7b0430d8cdb78070b4c55a");
        QTest::newRow("C.2 AES-192")
            << Aes::Aes192 << hex("000102030405060708090a0b0c0d0e0f1011121314151617") << plainC
            << hex("dda97ca4864cdfe06eaf70a0ec0d7191");
        QTest::newRow("C.3 AES-256")
            << Aes::Aes256
            << hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f") << plainC
            << hex("8ea2b7ca516745bfeafc49904b496089");
        QTest::newRow("B AES-128")
            << Aes::Aes128 << kKey128 << hex("3243f6a8885a308d313198a2e0370734")
            << hex("3925841d02dc09fbdc118597196a0b32");
    }
    void standardVectors() {
        QFETCH(Aes::Level, level);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, cipher);
        // Zero padding adds nothing to an aligned 16-byte input, so the output is exactly the
        // single published block; ECB is given an empty IV.
        QCOMPARE(Aes::encryptOnce(level, Aes::Ecb, plain, key, QByteArray(), Aes::Zero), cipher);
        QCOMPARE(Aes::decryptOnce(level, Aes::Ecb, cipher, key, QByteArray(), Aes::Zero), plain);
    }

    // Key expansion examples of appendix A: schedule length and last word. AES-256 covers
    // the extra SubWord of eight-word keys.
    void keyExpansion_data() {
        QTest::addColumn<Aes::Level>("level");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("words");
        QTest::addColumn<QByteArray>("lastWord");
        QTest::newRow("A.1") << Aes::Aes128 << kKey128 << 44 << hex("b6630ca6");
        QTest::newRow("A.2") << Aes::Aes192
                             << hex("8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b") << 52
                             << hex("01002202");
        QTest::newRow("A.3") << Aes::Aes256
                             << hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914df"
                                    "f4")
                             << 60 << hex("706c631e");
    }
    void keyExpansion() {
        QFETCH(Aes::Level, level);
        QFETCH(QByteArray, key);
        QFETCH(int, words);
        QFETCH(QByteArray, lastWord);
        // The schedule comes back as bytes, four per word, so A.1's 44 words are 176 bytes (key
        // sizes of 4, 6 and 8 words give 44, 52 and 60 words). The first key.size() bytes must be
        // the key itself, and the last four bytes must match the final word of the appendix
        // example.
        const QByteArray schedule = Aes::keyScheduleFor(level, Aes::Cbc, key);
        QCOMPARE(schedule.size(), 4 * words);
        QCOMPARE(schedule.left(key.size()), key);
        QCOMPARE(schedule.right(4), lastWord);
    }

    // The chaining modes against the two-block examples of NIST SP 800-38A (F.2, F.3, F.4).
    void modeVectors_data() {
        QTest::addColumn<Aes::Mode>("mode");
        QTest::addColumn<QByteArray>("cipher");
        QTest::newRow("CBC") << Aes::Cbc
                             << hex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678"
                                    "b2");
        QTest::newRow("CFB") << Aes::Cfb
                             << hex("3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce5"
                                    "8b");
        QTest::newRow("OFB") << Aes::Ofb
                             << hex("3b3fd92eb72dad20333449f8e83cfb4a7789508d16918f03f53c52dac54ed8"
                                    "25");
    }
    void modeVectors() {
        QFETCH(Aes::Mode, mode);
        QFETCH(QByteArray, cipher);
        // The plaintext is two blocks. Iso padding adds nothing to an aligned input (see the "iso
        // 16" row), so the cipher must equal the two published blocks, and decryption returns the
        // plaintext unchanged.
        const QByteArray plain =
            hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
        QCOMPARE(Aes::encryptOnce(Aes::Aes128, mode, plain, kKey128, kIv, Aes::Iso), cipher);
        QCOMPARE(Aes::decryptOnce(Aes::Aes128, mode, cipher, kKey128, kIv, Aes::Iso), plain);
    }

    // Each row gives an input length and the bytes that must follow it after decryption. Iso adds
    // 0x80 and then zeros up to the next multiple of 16, but adds nothing when the input is
    // already aligned, including at length 0. Pkcs7 always adds 1–16 bytes of value n, so 13 gets
    // three 0x03 bytes and an aligned length gets a full block of 0x10. Zero pads with zeros only
    // when the input is unaligned, so 5 gets 11 zeros.
    void padding_data() {
        QTest::addColumn<Aes::Padding>("padding");
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("appended");
        QTest::newRow("iso 16") << Aes::Iso << 16 << QByteArray();
        QTest::newRow("iso 15") << Aes::Iso << 15 << hex("80");
        QTest::newRow("iso 17") << Aes::Iso << 17 << hex("80") + QByteArray(14, '\0');
        QTest::newRow("iso 0") << Aes::Iso << 0 << QByteArray();
        QTest::newRow("pkcs7 32") << Aes::Pkcs7 << 32 << QByteArray(16, '\x10');
        QTest::newRow("pkcs7 0") << Aes::Pkcs7 << 0 << QByteArray(16, '\x10');
        QTest::newRow("pkcs7 13") << Aes::Pkcs7 << 13 << QByteArray(3, '\x03');
        QTest::newRow("zero 16") << Aes::Zero << 16 << QByteArray();
        QTest::newRow("zero 5") << Aes::Zero << 5 << QByteArray(11, '\0');
    }
    void padding() {
        QFETCH(Aes::Padding, padding);
        QFETCH(int, length);
        QFETCH(QByteArray, appended);
        const QByteArray plain = counting(length);
        Aes aes(Aes::Aes128, Aes::Ecb, padding);
        const QByteArray cipher = aes.encrypt(plain, kKey128);
        // decrypt does not remove padding, so the plaintext comes back followed by exactly the
        // appended bytes.
        QCOMPARE(cipher.size(), length + appended.size());
        QCOMPARE(aes.decrypt(cipher, kKey128), plain + appended);
    }

    // Each row shows which trailing bytes count as padding and when the data is left as it is. Iso
    // strips trailing zeros only when a 0x80 comes before them; with no 0x80, even all-zero data
    // stays. Pkcs7 strips n bytes only when the last byte n is non-zero and fits within the data,
    // so 0x05 on two bytes stays, and so does 0xff. Zero strips every trailing zero, even when
    // that is the whole input.
    void stripPadding_data() {
        QTest::addColumn<Aes::Padding>("padding");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("stripped");
        QTest::newRow("iso 80 00 00")
            << Aes::Iso << hex("41428000") + QByteArray(1, '\0') << hex("4142");
        QTest::newRow("iso 41 00 stays") << Aes::Iso << hex("414100") << hex("414100");
        QTest::newRow("iso all zero stays") << Aes::Iso << hex("000000") << hex("000000");
        QTest::newRow("iso lone 80") << Aes::Iso << hex("80") << QByteArray();
        QTest::newRow("pkcs7 3") << Aes::Pkcs7 << hex("41030303") << hex("41");
        QTest::newRow("pkcs7 0 stays") << Aes::Pkcs7 << hex("4100") << hex("4100");
        QTest::newRow("pkcs7 longer than data stays") << Aes::Pkcs7 << hex("4105") << hex("4105");
        QTest::newRow("pkcs7 negative stays") << Aes::Pkcs7 << hex("41ff") << hex("41ff");
        QTest::newRow("zero trailing") << Aes::Zero << hex("41000000") << hex("41");
        QTest::newRow("zero all") << Aes::Zero << hex("0000") << QByteArray();
        QTest::newRow("empty") << Aes::Iso << QByteArray() << QByteArray();
    }
    void stripPadding() {
        QFETCH(Aes::Padding, padding);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, stripped);
        // The static form and the instance form must agree; the instance uses its own padding, and
        // the level and mode given to it do not affect stripping.
        QCOMPARE(Aes::stripPadding(data, padding), stripped);
        QCOMPARE(Aes(Aes::Aes128, Aes::Cbc, padding).stripPadding(data), stripped);
    }

    // Every level, mode and padding, every length from 0 to 48: encrypt, decrypt and strip
    // give the text back. ISO cannot tell an aligned text ending in 0x80 0x00… from padding.
    void roundTrip_data() {
        QTest::addColumn<Aes::Level>("level");
        QTest::addColumn<QByteArray>("key");
        // The 16- and 24-byte keys are prefixes of one 32-byte key.
        const QByteArray key = counting(32);
        QTest::newRow("128") << Aes::Aes128 << key.left(16);
        QTest::newRow("192") << Aes::Aes192 << key.left(24);
        QTest::newRow("256") << Aes::Aes256 << key;
    }
    void roundTrip() {
        QFETCH(Aes::Level, level);
        QFETCH(QByteArray, key);
        for (Aes::Mode mode : {Aes::Ecb, Aes::Cbc, Aes::Cfb, Aes::Ofb}) {
            for (Aes::Padding padding : {Aes::Zero, Aes::Pkcs7, Aes::Iso}) {
                // Lengths 0–48 cover empty, unaligned and exactly one-, two- and three-block texts
                // for every combination.
                for (int n = 0; n <= 48; ++n) {
                    QByteArray plain = counting(n);
                    if (padding == Aes::Zero && n > 0) {
                        plain[n - 1] = 'z';  // zero padding cannot keep trailing zeros
                    }
                    Aes aes(level, mode, padding);
                    const QByteArray cipher = aes.encrypt(plain, key, kIv);
                    // Output is always a whole number of 16-byte blocks, for CFB and OFB too and
                    // for an empty input.
                    QCOMPARE(cipher.size() % 16, 0);
                    // decrypt leaves the padding in place, so stripPadding on the same object
                    // completes the round trip.
                    QCOMPARE(aes.stripPadding(aes.decrypt(cipher, key, kIv)), plain);
                }
            }
        }
        // Fourteen counting bytes followed by 0x80 0x00 make an aligned 16-byte text. Iso adds
        // nothing, so the cipher is one block, and stripping then removes the text's own 0x80
        // 0x00, leaving only the 14 bytes.
        const QByteArray ambiguous = counting(14) + hex("8000");
        const QByteArray cipher = Aes::encryptOnce(level, Aes::Cbc, ambiguous, key, kIv, Aes::Iso);
        QCOMPARE(cipher.size(), 16);
        QCOMPARE(Aes::stripPadding(Aes::decryptOnce(level, Aes::Cbc, cipher, key, kIv), Aes::Iso),
                 counting(14));
    }

    // Input the cipher cannot handle gives an empty result (and, under the sanitizers or
    // valgrind, no read past the buffers).
    void unusableInput() {
        const QByteArray key = counting(32);
        const QByteArray plain = counting(32);
        for (Aes::Mode mode : {Aes::Ecb, Aes::Cbc, Aes::Cfb, Aes::Ofb}) {
            // This valid two-block cipher is the source of the truncated inputs below.
            const QByteArray cipher = Aes::encryptOnce(Aes::Aes128, mode, plain, key.left(16), kIv);
            QCOMPARE(cipher.size(), 32);
            // None of these lengths is a multiple of 16; they sit one byte on each side of the
            // block boundaries. The whole input is rejected rather than a prefix being decoded.
            for (int len : {1, 15, 17, 31}) {
                QVERIFY(Aes::decryptOnce(Aes::Aes128, mode, cipher.left(len), key.left(16), kIv)
                            .isEmpty());
            }
            // Keys one byte short of each level.
            const QList<QPair<Aes::Level, int>> levels{
                {Aes::Aes128, 16}, {Aes::Aes192, 24}, {Aes::Aes256, 32}};
            for (const auto& [level, keyLength] : levels) {
                // Each short key is one byte below its level's size: 15, 23 or 31 bytes.
                const QByteArray shortKey = key.left(keyLength - 1);
                QVERIFY(Aes::encryptOnce(level, mode, plain, shortKey, kIv).isEmpty());
                QVERIFY(Aes::decryptOnce(level, mode, cipher, shortKey, kIv).isEmpty());
                QVERIFY(Aes::keyScheduleFor(level, mode, shortKey).isEmpty());
            }
            if (mode == Aes::Ecb) {
                continue;  // ECB takes no IV
            }
            // An empty IV, a 15-byte IV and a 17-byte IV are each rejected by every chaining mode.
            for (const QByteArray& iv : {QByteArray(), kIv.left(15), kIv + "x"}) {
                QVERIFY(Aes::encryptOnce(Aes::Aes128, mode, plain, key.left(16), iv).isEmpty());
                QVERIFY(Aes::decryptOnce(Aes::Aes128, mode, cipher, key.left(16), iv).isEmpty());
            }
        }
        QVERIFY(Aes::decryptOnce(Aes::Aes128, Aes::Ecb, QByteArray(), key.left(16)).isEmpty());
    }

    // An unknown level is AES-128, and a key longer than the level is used by its first bytes.
    void levelFallbackAndLongKey() {
        const QByteArray key = counting(32);
        const QByteArray plain = counting(16);
        const QByteArray expected = Aes::encryptOnce(Aes::Aes128, Aes::Ecb, plain, key.left(16));
        // Level(7) is not a named level, and it must give the AES-128 result.
        QCOMPARE(Aes::encryptOnce(Aes::Level(7), Aes::Ecb, plain, key.left(16)), expected);
        // A 32-byte key at Aes128 uses its first 16 bytes, so the result matches key.left(16). At
        // Aes256 all 32 bytes are used, so the next result must differ.
        QCOMPARE(Aes::encryptOnce(Aes::Aes128, Aes::Ecb, plain, key), expected);
        QVERIFY(Aes::encryptOnce(Aes::Aes256, Aes::Ecb, plain, key) != expected);
    }
};

// Runs the slots under a QCoreApplication with no GUI; the .moc include supplies the meta-object
// code for a QObject class defined in this .cpp.
QTEST_GUILESS_MAIN(TestQAESEncryption)
#include "tst_qaes_encryption.moc"
