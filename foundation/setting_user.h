#pragma once

#include "foundation/setting_base.h"

namespace setting {

// The signed-in account: token, profile and sign-in state.
class User : public Base {
    Q_OBJECT
public:
    explicit User(QObject* parent = nullptr);

    QJsonObject serialize() override;
    void deserialize(const QJsonObject& obj) override;

    int vipId = 0;
    int level = 0;
};

}  // namespace setting
