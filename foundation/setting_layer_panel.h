#pragma once

#include "foundation/setting_base.h"

namespace setting {

// Layer panel choices.
class LayerPanel : public Base {
    Q_OBJECT
public:
    explicit LayerPanel(QObject* parent = nullptr);

    QJsonObject serialize() override;
    void deserialize(const QJsonObject& obj) override;
};

}  // namespace setting
