#pragma once

#include "foundation/setting_base.h"

namespace setting {

// Pen panel: the brush panel's layout choices.
class PenPanel : public Base {
    Q_OBJECT
public:
    explicit PenPanel(QObject* parent = nullptr);

    QJsonObject serialize() override;
    void deserialize(const QJsonObject& obj) override;
};

}  // namespace setting
