#pragma once

#include "foundation/setting_base.h"

namespace setting {

// Team room state of this run; never stored.
class Team : public Base {
    Q_OBJECT
public:
    explicit Team(QObject* parent = nullptr);

    QJsonObject serialize() override;
    void deserialize(const QJsonObject& obj) override;
};

}  // namespace setting
