#pragma once

#include <QJsonObject>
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

    bool dirty = false;
};

}  // namespace setting
