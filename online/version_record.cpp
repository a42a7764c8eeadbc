/*
 * Packs a version (code, major, minor, patch) into a 48-byte record and reads it back, with a
 * check value that catches damaged or hand-edited records. It also parses an offered update code
 * and compares it with the local one. Both encode and decode build the check value from the code
 * and the dotted name in the same way, so the two sides match.
 */
#include "online/version_record.h"

#include <QCryptographicHash>
#include <QtEndian>

namespace version_record {

QString Version::name() const {
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
}

// Check text for code 7, version 1.2.3 is tag + ":7:1.2.3". QByteArray::toHex gives lower-case
// digits.
QByteArray checkValue(qint32 code, const QString& name) {
    const QByteArray text = QByteArray(kTag) + ':' + QByteArray::number(code) + ':' + name.toUtf8();
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

QByteArray encode(const Version& v) {
    QByteArray out(16, '\0');
    qToLittleEndian<qint32>(v.code, out.data());
    qToLittleEndian<qint32>(v.major, out.data() + 4);
    qToLittleEndian<qint32>(v.minor, out.data() + 8);
    qToLittleEndian<qint32>(v.patch, out.data() + 12);
    // The result is 16 bytes of fields followed by 32 hex digits, which is exactly kRecordSize.
    return out + checkValue(v.code, v.name());
}

Outcome decode(const QByteArray& bytes, Version* out) {
    if (bytes.size() < kRecordSize)
        return Outcome::Short;
    Version v;
    v.code = qFromLittleEndian<qint32>(bytes.constData());
    v.major = qFromLittleEndian<qint32>(bytes.constData() + 4);
    v.minor = qFromLittleEndian<qint32>(bytes.constData() + 8);
    v.patch = qFromLittleEndian<qint32>(bytes.constData() + 12);
    // The comparison is byte for byte, so the same digits in upper case count as BadCheck. Bytes
    // past 48 are never looked at.
    if (bytes.mid(16, 32) != checkValue(v.code, v.name()))
        return Outcome::BadCheck;
    if (out)
        *out = v;
    return Outcome::Valid;
}

quint32 offeredCode(const QJsonValue& value) {
    if (!value.isString())
        return 0;
    bool ok = false;
    // "12abc", "-1" or empty text all fail the base-10 parse and give 0.
    const quint32 code = value.toString().toUInt(&ok, 10);
    return ok ? code : 0;
}

bool isNewer(qint32 localCode, quint32 offered) {
    // A local code of -1 reads as 4294967295, so no offered code counts as newer.
    return quint32(localCode) < offered;
}

}  // namespace version_record
