#pragma once

#include "foundation/setting_base.h"

namespace setting {

// Tool options shared by all works.
class ToolsSetting : public Base {
    Q_OBJECT
public:
    explicit ToolsSetting(QObject* parent = nullptr);

    QJsonObject serialize() override;
    void deserialize(const QJsonObject& obj) override;
};

}  // namespace setting
