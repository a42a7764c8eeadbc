/*
 * Shared behaviour of the settings tree: save() marks each node dirty up the parent chain,
 * jsonKey() derives a group's key from its class name, and two helpers read and bound stored
 * values.
 */
#include "foundation/setting_base.h"

#include <QtGlobal>

namespace setting {

Base::Base(QObject* parent) : QObject(parent) {}

void Base::save() {
    dirty = true;
    if (auto* p = qobject_cast<Base*>(parent())) {
        p->save();
    }
}

// For example the class setting::Menu gets the key "setting.Menu".
QString Base::jsonKey() const {
    return QString::fromLatin1(metaObject()->className())
        .replace(QStringLiteral("::"), QStringLiteral("."));
}

QJsonObject Base::serialize() {
    // A group that does not override this writes an error entry naming its class instead of its
    // values.
    QJsonObject obj;
    obj.insert(QStringLiteral("error"), QString::fromLatin1(metaObject()->className()) +
                                            QStringLiteral("::serialize()未实现"));
    return obj;
}

void Base::deserialize(const QJsonObject&) {}

qint64 Base::toInt64(const QJsonValue& value, qint64 defaultValue) {
    if (!value.isDouble()) {
        return defaultValue;
    }
    const double number = value.toDouble();
    // 2^63 is the first value past the top of the range; NaN fails both tests.
    if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) {
        return defaultValue;
    }
    return qint64(number);
}

void Base::logDropped(const char* what, int dropped, int cap) {
    if (dropped > 0) {
        qWarning("settings: %d element(s) of %s beyond the limit of %d dropped", dropped, what,
                 cap);
    }
}

}  // namespace setting
