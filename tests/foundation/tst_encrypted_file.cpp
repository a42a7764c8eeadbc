/*
 * Checks reading of enciphered files: resources enciphered by the build step, files written here
 * with encryptResourceData, plain files read with decryption off, missing files and cut-off cipher
 * text. From the cases, the second flag of readEncryptedFile selects text handling (cut at a NUL,
 * invalid UTF-8 replaced) and the third turns decryption on. Every file written here goes into one
 * QTemporaryDir, checked in initTestCase, through the write helper.
 */
#include <QtTest>

#include "foundation/cipher_fixture.h"
#include "foundation/encrypted_file.h"
#include "foundation/qaes_encryption.h"

namespace {

// Reads a file with no decryption at all; a file that cannot be opened gives an empty array.
QByteArray readPlain(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestEncryptedFile : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;

    // Returns the full path in the temporary folder, or a null string when opening fails or the
    // write comes up short, which callers check with isEmpty.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            return QString();
        }
        return path;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // Resources enciphered by the build step read back as their plain sources.
    void builtResources() {
        const QString src = cipherFixtureSourceDir();
        const QByteArray text = readPlain(src + "/plain.frag");
        // The marker shows that the source was found and holds non-ASCII text, so the comparison
        // below is not between two empty arrays.
        QVERIFY(text.contains("测试着色器"));
        QCOMPARE(readEncryptedFile(":/zov-test/plain.frag", true, true), text);

        // Binary data fills whole blocks, so no padding is added.
        const QByteArray grain = readPlain(src + "/brush/grain.bin");
        QCOMPARE(grain.size(), 48);
        QCOMPARE(readEncryptedFile(":/zov-test/brush/grain.bin", false, true), grain);

        // What ships is cipher text, not the source.
        const QByteArray shipped = readEncryptedFile(":/zov-test/plain.frag", true, false);
        // Cipher text is the plain text rounded up to whole 16-byte blocks: a 20-byte source ships
        // as (20 + 15) / 16 * 16 = 32 bytes.
        QCOMPARE(shipped.size(), (text.size() + 15) / 16 * 16);
        QVERIFY(!shipped.contains("main"));
        // With the text flag, decryptResourceData turns the shipped bytes back into the source.
        QCOMPARE(decryptResourceData(shipped, true), text);
    }

    void withoutDecryptFileIsUnchanged() {
        // The explicit length keeps the embedded NUL and the tail after it; with decryption off,
        // both modes return the bytes whole and nothing is cut at the NUL.
        const QByteArray bytes("not enciphered\0at all", 21);
        const QString path = write("raw.bin", bytes);
        QCOMPARE(readEncryptedFile(path, false, false), bytes);
        QCOMPARE(readEncryptedFile(path, true, false), bytes);
    }

    void missingFileIsNull() {
        // A missing file, on disk or in resources, gives a null array, checked with isNull.
        QVERIFY(readEncryptedFile(dir_.filePath("absent"), true, true).isNull());
        QVERIFY(readEncryptedFile(":/zov-test/absent", false, true).isNull());
    }

    void text_data() {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("text");
        // The explicit length of 14 keeps the NUL; text mode stops there, so "hidden" is dropped.
        QTest::newRow("cut at NUL") << QByteArray("uniform\0hidden", 14) << QByteArray("uniform");
        // A lone 0xff byte is not valid UTF-8 and becomes the three-byte UTF-8 replacement
        // character.
        QTest::newRow("malformed UTF-8") << QByteArray(
                                                "a\xff"
                                                "b")
                                         << QByteArray(
                                                "a\xef\xbf\xbd"
                                                "b");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        // Exactly one 16-byte block of plain text.
        QTest::newRow("whole block")
            << QByteArray("0123456789abcdef") << QByteArray("0123456789abcdef");
    }
    void text() {
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, text);
        // Each row writes its own file, named after its data tag, so rows never read one another's
        // files.
        const QString path = write(QStringLiteral("text-%1").arg(QTest::currentDataTag()),
                                   encryptResourceData(plain));
        QVERIFY(!path.isEmpty());
        QCOMPARE(readEncryptedFile(path, true, true), text);
    }

    // Binary readers get the padding with the data; image decoders ignore it.
    void binaryKeepsPadding() {
        // Three plain bytes are padded to one 16-byte block with 0x80 and twelve zero bytes, and
        // binary mode returns all 16.
        const QString path = write("binary", encryptResourceData("PNG"));
        QCOMPARE(readEncryptedFile(path, false, true),
                 QByteArray("PNG\x80") + QByteArray(12, '\0'));
    }

    void damagedFileIsEmpty() {
        const QByteArray cipher = encryptResourceData(QByteArray(40, 'x'));
        // Forty plain bytes take three 16-byte blocks; keeping 33 cipher bytes leaves a partial
        // block.
        QCOMPARE(cipher.size(), 48);
        const QString path = write("damaged", cipher.left(33));
        // Each mode logs one warning matching "damaged" and returns empty data; every
        // ignoreMessage covers one message, so each call needs its own.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("damaged"));
        QCOMPARE(readEncryptedFile(path, false, true), QByteArray());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("damaged"));
        QCOMPARE(readEncryptedFile(path, true, true), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestEncryptedFile)
#include "tst_encrypted_file.moc"
