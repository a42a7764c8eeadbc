#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// The numbers and texts of the room lobby and the room dialogs, apart from
// the widgets that show them.
namespace team_rules {

// The password fields take digits only.
bool isDigitsOnly(const QString& text);
// What a digits-only field holds after its text changed to `text`: the new
// text when it is empty or digits only, else the last accepted text.
QString filterDigits(const QString& text, const QString& lastAccepted);

constexpr int kMaxRoomName = 20;  // UTF-16 code units
constexpr int kMaxRoomNotice = 300;
constexpr int kMaxReportText = 500;

// The first fault of the create-room form as the text to show, or an empty
// text when the form may be sent.
QString createRoomFault(const QString& name, const QString& notice, bool encrypted,
                        const QString& password);

// The owner's notice as the rich text of its label. The notice comes from a
// peer: it is escaped, so any markup in it shows as typed; only a "\r\n" pair
// becomes a line break (a lone line feed stays a space, as rich text has it).
QString noticeHtml(const QString& notice);
// The drawing-control questions: `pattern` holds "%1" where the nick stands in
// the link colour; the nick is escaped.
QString nickQuestionHtml(const QString& pattern, const QString& nick);

// The lobby's size by the available width of the primary screen.
struct LobbySize {
    int width;
    int height;
    double scale;
    int listWidth;
};
LobbySize lobbySize(int availableWidth);

// A room row's time left: "hh:mm:ss", hours not capped; 0 or less "00:00:00".
QString timeLeftText(qint64 seconds);
// The row's icon: the trial icon for an open room, the lock for a VIP room
// with a password, else none.
QString roomIconPath(int vipOnly, int type);

// "ws://<serverAddress>/room/1/<roomId>/<userId>" ("wss://" when the service
// is reached over https).
QString roomSocketUrl(const QString& serverAddress, qint64 roomId, qint64 userId,
                      bool secure = false);

// Whether a join reply admits the user (status 0 or 51, with the address and
// room id in "data").
bool joinAccepted(bool ok, const QJsonObject& reply);
// Whether a create reply made the room (status 0 only).
bool createAccepted(bool ok, const QJsonObject& reply);

}  // namespace team_rules
