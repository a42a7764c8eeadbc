#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <cmath>
#include <limits>

// How room messages read their fields: a value of the wrong kind reads as the
// kind's empty value instead of failing the message.
namespace teamjson {

// A JSON number that is exactly a signed 32-bit integer; anything else is 0
// (a string, a fraction, a number out of range, a missing key).
inline int toInt(const QJsonValue& value) {
    if (!value.isDouble()) {
        return 0;
    }
    const double d = value.toDouble();
    if (!(d >= double(std::numeric_limits<qint32>::min()) &&
          d <= double(std::numeric_limits<qint32>::max())) ||
        std::trunc(d) != d) {
        return 0;
    }
    return int(d);
}

inline int intAt(const QJsonObject& object, const char* key) {
    return toInt(object.value(QLatin1String(key)));
}

// A JSON string; anything else is empty.
inline QString textAt(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toString();
}

// A JSON object; anything else is empty.
inline QJsonObject objectAt(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toObject();
}

// A JSON array; anything else is empty.
inline QJsonArray arrayAt(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toArray();
}

}  // namespace teamjson
