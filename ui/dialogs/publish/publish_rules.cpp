/*
 * Pure helpers for the publish form, kept apart from its widgets: the description counter, the
 * difficulty stars, the first validation complaint, object-store keys and the recommendation zone
 * to send. None of them holds state, so they may be called in any order.
 */
#include "ui/dialogs/publish/publish_rules.h"

#include <QUuid>

namespace publish_rules {

QString counterText(int length) {
    // A length of 990 shows "10", 1000 shows "0", and 1001 switches to the limit text with 1001 in
    // it.
    if (length <= kMaxDescription)
        return QString::number(kMaxDescription - length);
    return QStringLiteral("限制1000个字，当前%1").arg(length);
}

Stars starsFor(double difficulty) {
    Stars s;
    double d = difficulty;
    // A bound keeps a huge number from the service from building rows of stars.
    while (d > 0.5 && s.full < 10) {
        ++s.full;
        d -= 1.0;
    }
    // 2.7 gives 3 full stars (d falls 1.7, 0.7, -0.3) and no half; 2.3 gives 2 full stars and d
    // 0.3, so a half star.
    s.half = d > 0.0 && d <= 0.5;
    return s;
}

QString validationMessage(bool hasCategory, int descriptionLength, bool publishNow,
                          qint64 secondsUntilSchedule) {
    if (!hasCategory)
        return QStringLiteral("请选择作品分类！");
    if (descriptionLength > kMaxDescription)
        return QStringLiteral("作品描述过长，请确保1000字以内！");
    if (!publishNow && secondsUntilSchedule < kMinScheduleSeconds)
        return QStringLiteral("定时发布时间至少30分钟后");
    return QString();
}

QString objectKeyPrefix(const QDate& day) {
    return QStringLiteral("work/") + day.toString(QStringLiteral("yyyy/MM/dd/"));
}

QString newObjectKey(const QString& prefix, const QString& extension) {
    return prefix + QUuid::createUuid().toString(QUuid::Id128) + extension;
}

int recommendTypeToSend(int recommendStyle, int recommendType) {
    // -1 stands for no zone.
    return recommendStyle > 0 ? recommendType : -1;
}

}  // namespace publish_rules
