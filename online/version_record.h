#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

// "v.dat", the version record beside the program: 48 bytes, little-endian
//   0  int32  version code
//   4  int32  major
//   8  int32  minor
//  12  int32  patch
//  16  32 ASCII lower-case hex: MD5 of the check text (below)
// Bytes after the 48th are ignored. The build writes the file with
// tools/version-record from the same functions, so reader and writer agree.
namespace version_record {

constexpr int kRecordSize = 48;

// The fixed tag the check text starts with. It only tells a damaged or
// hand-edited record from a sound one; it is no secret.
constexpr char kTag[] = "zov-version-record/1";

struct Version {
    qint32 code = 0;
    qint32 major = 0;
    qint32 minor = 0;
    qint32 patch = 0;
    QString name() const;  // "major.minor.patch"
};

enum class Outcome { Missing, Short, BadCheck, Valid };

// The 32 lower-case hex digits of MD5(tag + ":" + code + ":" + name).
QByteArray checkValue(qint32 code, const QString& name);

QByteArray encode(const Version& v);
// Valid fills *out; Short for fewer than 48 bytes (not read, not to be
// deleted); BadCheck when the check value differs (the record is to go).
Outcome decode(const QByteArray& bytes, Version* out);

// An offered "update_ver_code": decimal digits as text read as an unsigned
// number; anything else (a JSON number included) reads as 0.
quint32 offeredCode(const QJsonValue& value);
// Whether an offered code is above the local one, compared unsigned.
bool isNewer(qint32 localCode, quint32 offered);

}  // namespace version_record
