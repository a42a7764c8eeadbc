#pragma once

#include <QDateTime>
#include <QString>

// The numbers of the room panel and its member list, apart from the widgets.
namespace team_panel_rules {

// "剩余时间：HH:MM:SS" for whole seconds left; hours are not capped (100 h
// reads 100), a negative count reads as 0.
QString remainingText(qint64 seconds);
// The last ten minutes are marked.
bool isLastMinutes(qint64 seconds);

// The notice block: 80 high for a notice of up to 28 characters, else 100
// with an expand button; expanded it is 300.
constexpr int kNoticeFoldLength = 28;
bool noticeHasExpand(const QString& notice);
int infoHeight(const QString& notice);
int infoHeightToggled(bool wasExpanded);

// When the room ends: the arrival of the room's initial data plus the room's
// seconds left, or `now` plus them while no arrival is known (arrival 0).
QDateTime endTime(const QDateTime& now, qint64 arrivalSeconds, qint64 lastSecond);

// "%1/%2": occupied floors of the member entries.
QString countText(int occupied, int entries);
// The owner's control button: "控制", or "控制%1楼中" while controlling a floor.
QString controlText(int controlFloor);
// A floor's name in the control questions: the nick, or "%1楼" when empty.
QString floorName(int memberId, const QString& nick, int floor);

}  // namespace team_panel_rules
