#pragma once

#include "foundation/setting_base.h"

namespace setting {

// Colour panel: current colours and the colour groups (swatches).
class ColorPanel : public Base {
    Q_OBJECT
public:
    explicit ColorPanel(QObject* parent = nullptr);

    QJsonObject serialize() override;
    void deserialize(const QJsonObject& obj) override;
};

}  // namespace setting
