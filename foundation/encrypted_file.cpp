/*
 * Wraps AES-128 in CBC mode with ISO padding around the build's fixed resource key and IV.
 * readEncryptedFile reads the whole file and passes it to decryptResourceData, and
 * encryptResourceData performs the reverse in a single call.
 */
#include "foundation/encrypted_file.h"

#include <QDebug>
#include <QFile>

#include "foundation/qaes_encryption.h"
#include "foundation/resource_cipher_key.h"

namespace {

QByteArray resourceKey() {
    // fromRawData wraps the key bytes without copying them, and the returned array is used only
    // inside the cipher calls.
    return QByteArray::fromRawData(zov_resource_cipher::kKey, zov_resource_cipher::kKeySize);
}

QByteArray resourceIv() {
    return QByteArray::fromRawData(zov_resource_cipher::kIv, zov_resource_cipher::kIvSize);
}

}  // namespace

QByteArray decryptResourceData(const QByteArray& cipherText, bool asText) {
    QAESEncryption aes(QAESEncryption::Aes128, QAESEncryption::Cbc, QAESEncryption::Iso);
    const QByteArray plain = aes.decrypt(cipherText, resourceKey(), resourceIv());
    if (!asText) {
        return plain;
    }
    // In text mode, the round trip through QString on the final line turns malformed UTF-8 into
    // replacement characters.
    QByteArray text = aes.stripPadding(plain);
    const int nul = text.indexOf('\0');
    if (nul >= 0) {
        text.truncate(nul);
    }
    return QString::fromUtf8(text).toUtf8();
}

QByteArray encryptResourceData(const QByteArray& plain) {
    return QAESEncryption::encryptOnce(QAESEncryption::Aes128, QAESEncryption::Cbc, plain,
                                       resourceKey(), resourceIv(), QAESEncryption::Iso);
}

QByteArray readEncryptedFile(const QString& path, bool asText, bool decrypt) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    const QByteArray bytes = file.readAll();
    file.close();
    if (!decrypt) {
        return bytes;
    }
    // A size that is not a multiple of the block size only logs a warning; decryption is still
    // attempted on those bytes.
    if (bytes.size() % QAESEncryption::kBlockSize != 0) {
        qWarning() << "enciphered file is damaged (not whole cipher blocks):" << path
                   << bytes.size();
    }
    return decryptResourceData(bytes, asText);
}
