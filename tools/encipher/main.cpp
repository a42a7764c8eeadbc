// zov_encipher <plain file> <enciphered file>
// Enciphers one resource with the build's resource key for readEncryptedFile. Run by the
// build (cmake/ZovResources.cmake); it never prints the key.
#include <QFile>
#include <QSaveFile>

#include <cstdio>

#include "foundation/encrypted_file.h"
#include "foundation/qaes_encryption.h"

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "zov_encipher: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return fail(QStringLiteral("usage: zov_encipher <plain file> <enciphered file>"));
    }
    const QString inPath = QString::fromLocal8Bit(argv[1]);
    const QString outPath = QString::fromLocal8Bit(argv[2]);

    QFile in(inPath);
    if (!in.open(QIODevice::ReadOnly)) {
        return fail(QStringLiteral("cannot read %1: %2").arg(inPath, in.errorString()));
    }
    const QByteArray plain = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        return fail(QStringLiteral("cannot read %1: %2").arg(inPath, in.errorString()));
    }

    // The padding adds nothing to a file that fills whole blocks, so a text reader that
    // strips the padding would also cut such a file's own trailing 0x80 0x00… bytes.
    if (plain.size() % QAESEncryption::kBlockSize == 0 &&
        QAESEncryption::stripPadding(plain, QAESEncryption::Iso) != plain) {
        return fail(QStringLiteral("%1 fills whole cipher blocks and ends in 0x80 and zeros, "
                                   "which the reader would take for padding; add a byte")
                        .arg(inPath));
    }

    const QByteArray cipherText = encryptResourceData(plain);
    if (!plain.isEmpty() && cipherText.isEmpty()) {
        return fail(QStringLiteral("cannot encipher %1").arg(inPath));
    }
    if (!decryptResourceData(cipherText, false).startsWith(plain)) {
        return fail(QStringLiteral("%1 does not decipher back to itself").arg(inPath));
    }

    QSaveFile out(outPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(cipherText) != cipherText.size() ||
        !out.commit()) {
        return fail(QStringLiteral("cannot write %1: %2").arg(outPath, out.errorString()));
    }
    return 0;
}
