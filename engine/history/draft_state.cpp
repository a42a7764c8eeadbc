/*
 * Converts DraftState to and from the JSON of "recover.log" and reads or writes that file.
 * fromJson tolerates missing or bad fields by falling back to 0 or an empty string, so a damaged
 * file still yields a usable state. read routes an unopenable or oversized file through fromJson
 * with empty input, which gives the same default state as unparsable JSON.
 */
#include "engine/history/draft_state.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <climits>

#include "foundation/file_utils.h"

namespace {

// "recover.log" is a few hundred bytes; anything far larger is not ours.
constexpr qint64 kMaxStateFileSize = 1 << 20;

// Truncates toward zero: 3.7 becomes 3, while 3e9 becomes 0. NaN fails both comparisons and a
// non-number reads as 0, so neither reaches the cast.
qint32 toInt32(const QJsonValue& v) {
    const double d = v.toDouble(0);
    if (!(d >= double(INT_MIN) && d <= double(INT_MAX)))
        return 0;
    return qint32(d);
}

}  // namespace

QByteArray DraftState::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("ver"), ver);
    o.insert(QStringLiteral("change"), change);
    o.insert(QStringLiteral("save"), save);
    o.insert(QStringLiteral("draft"), draft);
    o.insert(QStringLiteral("zov"), zov);
    o.insert(QStringLiteral("key"), key);
    // A double holds every second count up to 2^53 exactly.
    o.insert(QStringLiteral("lastOpenTime"), double(lastOpenTime));
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

DraftState DraftState::fromJson(const QByteArray& json) {
    DraftState s;
    // ver is 0 for any document that is not a JSON object, whatever the member's default.
    s.ver = 0;
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        return s;
    const QJsonObject o = doc.object();
    s.ver = toInt32(o.value(QStringLiteral("ver")));
    s.change = toInt32(o.value(QStringLiteral("change")));
    s.save = toInt32(o.value(QStringLiteral("save")));
    s.draft = o.value(QStringLiteral("draft")).toString();
    s.zov = o.value(QStringLiteral("zov")).toString();
    s.key = o.value(QStringLiteral("key")).toString();
    const double t = o.value(QStringLiteral("lastOpenTime")).toDouble(0);
    // 9.0e15 lies just below 2^53, so every accepted value converts exactly and the cast is
    // defined. For example, 1e19 becomes 0.
    s.lastOpenTime = (t >= -9.0e15 && t <= 9.0e15) ? qint64(t) : 0;
    return s;
}

DraftState DraftState::read(const QString& path) {
    QFile f(path);
    // Empty input is not a JSON object, so this returns the default state with ver 0.
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxStateFileSize)
        return fromJson(QByteArray());
    return fromJson(f.readAll());
}

bool DraftState::write(const QString& path) const {
    const QByteArray json = toJson();
    return writeRawFile(path, json.constData(), json.size());
}
