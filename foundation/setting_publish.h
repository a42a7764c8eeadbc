#pragma once

#include "foundation/setting_base.h"

namespace setting {

// Publish dialog defaults.
class Publish : public Base {
    Q_OBJECT
public:
    explicit Publish(QObject* parent = nullptr);

    QJsonObject serialize() override;
    void deserialize(const QJsonObject& obj) override;
};

}  // namespace setting
