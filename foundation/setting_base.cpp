#include "foundation/setting_base.h"

namespace setting {

Base::Base(QObject* parent) : QObject(parent) {}

void Base::save() {
    dirty = true;
    if (auto* p = qobject_cast<Base*>(parent())) {
        p->save();
    }
}

QString Base::jsonKey() const {
    return QString::fromLatin1(metaObject()->className())
        .replace(QStringLiteral("::"), QStringLiteral("."));
}

QJsonObject Base::serialize() {
    QJsonObject obj;
    obj.insert(QStringLiteral("error"), QString::fromLatin1(metaObject()->className()) +
                                            QStringLiteral("::serialize()未实现"));
    return obj;
}

void Base::deserialize(const QJsonObject&) {}

}  // namespace setting
