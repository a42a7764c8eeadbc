#include "foundation/setting_pen_panel.h"

#include <QJsonArray>

namespace setting {

PenPanel::PenPanel(QObject* parent) : Base(parent) {}

QJsonObject PenPanel::serialize() {
    QJsonArray ids;
    for (const QString& id : openedGroupIds) {
        ids.append(id);
    }
    QJsonObject obj;
    obj.insert(QStringLiteral("openedGroupIds"), ids);
    obj.insert(QStringLiteral("smoothValue"), smoothValue);
    return obj;
}

void PenPanel::deserialize(const QJsonObject& obj) {
    if (obj.isEmpty()) {
        return;
    }
    const QJsonArray ids = obj.value(QStringLiteral("openedGroupIds")).toArray();
    for (const QJsonValue& value : ids) {
        openedGroupIds.insert(value.toString());
    }
    smoothValue = obj.value(QStringLiteral("smoothValue")).toInt(0);
}

}  // namespace setting
