#pragma once

#include "foundation/setting_base.h"

namespace setting {

// Layer panel: the animation light table (onion skin).
class LayerPanel : public Base {
    Q_OBJECT
public:
    explicit LayerPanel(QObject* parent = nullptr);

    QJsonObject serialize() override;
    // Reads both keys from any object, an empty one too.
    void deserialize(const QJsonObject& obj) override;

    bool openTouGuangTai = false;
    int touGuangTaiOpacity = 30;
};

}  // namespace setting
