/*
 * Saves and restores the unfolded brush group ids and the smoothing level, bounding both where the
 * file is read.
 */
#include "foundation/setting_pen_panel.h"

#include <QDebug>
#include <QJsonArray>
#include <algorithm>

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
    const int taken = std::min(ids.size(), kMaxOpenedGroupIds);
    for (int i = 0; i < taken; ++i) {
        // A set: duplicate ids in the file collapse, and a non-text element adds an empty id.
        openedGroupIds.insert(ids.at(i).toString());
    }
    logDropped("the open brush groups", ids.size() - taken, kMaxOpenedGroupIds);
    // The brush bar offers levels 0 to 15; anything else in the file is
    // damage and would reach the stroke stabiliser as it stands.
    const int stored = obj.value(QStringLiteral("smoothValue")).toInt(0);
    // Example: 20 becomes 15 and -3 becomes 0, both flagged; a missing or non-number value reads
    // as 0 and is not flagged.
    smoothValue = std::clamp(stored, 0, kMaxSmoothValue);
    smoothValueCorrected = smoothValue != stored;
    if (smoothValueCorrected) {
        qWarning() << "settings: smoothing level" << stored << "out of range, using" << smoothValue;
    }
}

}  // namespace setting
