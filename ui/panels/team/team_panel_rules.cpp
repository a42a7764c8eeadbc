/*
 * Turns the room panel's raw numbers into the texts, heights and times that it and the member list
 * show, without touching any widget or shared state.
 */
#include "ui/panels/team/team_panel_rules.h"

namespace team_panel_rules {

namespace {

QString two(qint64 v) {
    // Pads to at least two digits. Wider numbers are not cut, so 100 stays 100.
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString remainingText(qint64 seconds) {
    const qint64 s = qMax<qint64>(0, seconds);
    // Example: 3725 seconds gives 01:02:05.
    return QStringLiteral("剩余时间：%1:%2:%3").arg(two(s / 3600), two(s % 3600 / 60), two(s % 60));
}

bool isLastMinutes(qint64 seconds) {
    // The boundary is strict: 599 is marked and 600 is not. Negative counts are marked too.
    return seconds < 600;
}

bool noticeHasExpand(const QString& notice) {
    return notice.size() > kNoticeFoldLength;
}

int infoHeight(const QString& notice) {
    return noticeHasExpand(notice) ? 100 : 80;
}

int infoHeightToggled(bool wasExpanded) {
    return wasExpanded ? 100 : 300;
}

QDateTime endTime(const QDateTime& now, qint64 arrivalSeconds, qint64 lastSecond) {
    if (arrivalSeconds > 0) {
        // The sum is the end as a count of seconds since the epoch. Subtracting now's epoch
        // seconds turns it into an offset, so the result does not depend on now's value.
        return now.addSecs(lastSecond + arrivalSeconds - now.toSecsSinceEpoch());
    }
    return now.addSecs(lastSecond);
}

QString countText(int occupied, int entries) {
    return QStringLiteral("%1/%2").arg(occupied).arg(entries);
}

QString controlText(int controlFloor) {
    return controlFloor < 0 ? QStringLiteral("控制")
                            : QStringLiteral("控制%1楼中").arg(controlFloor);
}

QString floorName(int memberId, const QString& nick, int floor) {
    // Any memberId below 1 gives the floor name, whatever the nick holds.
    return memberId < 1 ? QStringLiteral("%1楼").arg(floor) : nick;
}

}  // namespace team_panel_rules
