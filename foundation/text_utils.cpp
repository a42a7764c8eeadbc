#include "foundation/text_utils.h"

#include <QCryptographicHash>
#include <QUuid>

QString newUuid() {
    return QUuid::createUuid().toString(QUuid::Id128);
}

QString md5Hex(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

int stringHash31(const std::string& bytes) {
    // Unsigned arithmetic wraps by definition; the result is the same bit
    // pattern as the signed 32-bit wrap-around the format is defined by.
    quint32 h = 0;
    for (const char c : bytes) {
        h = h * 31u + quint32(qint32(static_cast<signed char>(c)));
    }
    return qint32(h);
}

std::string toLocalStdString(const QString& text) {
    const QByteArray local = text.toLocal8Bit();
    return std::string(local.constData());  // stops at the first NUL
}

QString base64Encode(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64());
}

QString base64FromBytes(const char* data, int length) {
    if (!data || length <= 0) {
        return QString();
    }
    return base64Encode(QByteArray::fromRawData(data, length));
}

QByteArray base64Decode(const QString& text) {
    // The non-strict decoder skips characters outside the alphabet.
    return QByteArray::fromBase64(text.toLocal8Bit());
}

QString formatByteSize(qint64 bytes) {
    const qint64 kK = 1024;
    const qint64 kM = kK * 1024;
    const qint64 kG = kM * 1024;
    if (bytes > kG) {
        return QStringLiteral("%1G").arg(double(bytes) / double(kG), 2, 'f', 2, QLatin1Char(' '));
    }
    if (bytes > kM) {
        return QStringLiteral("%1M").arg(double(bytes) / double(kM), 2, 'f', 2, QLatin1Char(' '));
    }
    if (bytes > kK) {
        return QStringLiteral("%1K").arg(double(bytes) / double(kK), 2, 'f', 2, QLatin1Char(' '));
    }
    return QStringLiteral("%1bytes").arg(bytes);
}
