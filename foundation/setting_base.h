#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

namespace setting {

// One node of the settings tree. A group marks itself dirty on save() and the
// call climbs to the root, which serialises the dirty groups and queues a write.
class Base : public QObject {
    Q_OBJECT
public:
    explicit Base(QObject* parent = nullptr);

    virtual void save();
    virtual QString jsonKey() const;
    virtual QJsonObject serialize();
    virtual void deserialize(const QJsonObject& obj);

    // A JSON number as a 64-bit integer (truncated toward zero); the default
    // for any other type and for a number outside the 64-bit range, whose
    // conversion would be undefined.
    static qint64 toInt64(const QJsonValue& value, qint64 defaultValue = 0);

    // Lists are bounded where "s.dat" is read, so a damaged file cannot cost
    // memory and time at every start. Logs the `dropped` elements of the list
    // `what` that did not fit under `cap`; nothing when none was dropped.
    static void logDropped(const char* what, int dropped, int cap);

    bool dirty = false;
};

}  // namespace setting
