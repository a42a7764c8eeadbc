#pragma once

#include "foundation/setting_base.h"

namespace setting {

// Menu state: the list of recently opened documents.
class Menu : public Base {
    Q_OBJECT
public:
    explicit Menu(QObject* parent = nullptr);

    QJsonObject serialize() override;
    void deserialize(const QJsonObject& obj) override;
};

}  // namespace setting
