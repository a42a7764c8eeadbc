#pragma once

#include <QColor>

#include "foundation/setting_base.h"

namespace setting {

// Tool options shared by all works: the colour of the text tool.
class ToolsSetting : public Base {
    Q_OBJECT
public:
    explicit ToolsSetting(QObject* parent = nullptr);

    QJsonObject serialize() override;
    void deserialize(const QJsonObject& obj) override;

    QColor textColor = QColor(0, 0, 0, 255);
};

}  // namespace setting
