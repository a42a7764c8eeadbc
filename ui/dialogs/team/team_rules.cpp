/*
 * Holds the lobby's and room dialogs' rules as plain functions apart from widgets: input checks
 * for the create form and password fields, escaping of peer text into rich text, the lobby's size,
 * row texts and icons, the room socket address, and the tests of join and create replies.
 */
#include "ui/dialogs/team/team_rules.h"

#include <QJsonValue>

namespace team_rules {

bool isDigitsOnly(const QString& text) {
    // An empty text passes, so a digits-only field may be cleared. Only ASCII 0 to 9 count; other
    // digit characters are refused.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

QString filterDigits(const QString& text, const QString& lastAccepted) {
    // For example, with "12" accepted, typing "12a" leaves "12".
    return isDigitsOnly(text) ? text : lastAccepted;
}

QString createRoomFault(const QString& name, const QString& notice, bool encrypted,
                        const QString& password) {
    // Checks run in this order and only the first fault is returned. An empty name on an encrypted
    // form without a password reports the name.
    if (name.isEmpty()) {
        return QStringLiteral("请输入房间名称！");
    }
    if (name.size() > kMaxRoomName) {
        return QStringLiteral("房间名称最多20个字符！");
    }
    if (notice.size() > kMaxRoomNotice) {
        return QStringLiteral("房间规则最多300个字符！");
    }
    if (encrypted && password.isEmpty()) {
        return QStringLiteral("请输入房间密码！");
    }
    return QString();
}

QString noticeHtml(const QString& notice) {
    // Escaping comes before the replacement, so the inserted <br> stays markup while the peer's
    // own tags show as text.
    QString text = notice.toHtmlEscaped();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    return QStringLiteral("<p style=\"line-height:26px;\">%1</p>").arg(text);
}

QString nickQuestionHtml(const QString& pattern, const QString& nick) {
    const QString link =
        QStringLiteral("<style>a{text-decoration:none;color:#297CFF;}</style><a>%1</a>")
            .arg(nick.toHtmlEscaped());
    // Escape the rest of the sentence too, then put the link in its place.
    QString sentence = pattern.toHtmlEscaped();
    sentence.replace(QStringLiteral("%1"), link);
    return sentence;
}

LobbySize lobbySize(int availableWidth) {
    // Below 1400 px the size is 820 by 620. The list width is int(0.6666667 × 1200 − 60 + 14) =
    // int(754.00002) = 754.
    if (availableWidth >= 1400) {
        return {1220, 880, 1.0, 1154};
    }
    // Two thirds in single precision, as the row widths were measured.
    const double scale = double(2.0f / 3.0f);
    return {820, 620, scale, int(scale * 1200 - 60 + 14)};
}

QString timeLeftText(qint64 seconds) {
    if (seconds <= 0) {
        return QStringLiteral("00:00:00");
    }
    // For example, 3725 seconds gives "01:02:05", and 360000 gives "100:00:00".
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString roomIconPath(int vipOnly, int type) {
    // vipOnly is tested first, so an open room shows the trial icon whatever its type.
    if (vipOnly == 0) {
        return QStringLiteral(":/rc/svgs/tiyanfang.svg");
    }
    if (type == 2) {
        return QStringLiteral(":/rc/svgs/mima.svg");
    }
    return QString();
}

QString roomSocketUrl(const QString& serverAddress, qint64 roomId, qint64 userId, bool secure) {
    // One arg call with two strings fills %1 and %2 together; the ids then fill %3 and %4.
    return QStringLiteral("%1://%2/room/1/%3/%4")
        .arg(secure ? QStringLiteral("wss") : QStringLiteral("ws"), serverAddress)
        .arg(roomId)
        .arg(userId);
}

bool joinAccepted(bool ok, const QJsonObject& reply) {
    if (!ok || !reply.contains(QStringLiteral("status"))) {
        return false;
    }
    // Without a "status" key the reply is refused. Both 0 and 51 admit the user, but only if
    // "data" carries both keys.
    const int status = reply.value(QStringLiteral("status")).toInt(0);
    if (status != 0 && status != 51) {
        return false;
    }
    const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    return data.contains(QStringLiteral("serverAddress")) &&
           data.contains(QStringLiteral("roomId"));
}

bool createAccepted(bool ok, const QJsonObject& reply) {
    return ok && reply.contains(QStringLiteral("status")) &&
           reply.value(QStringLiteral("status")).toInt(0) == 0;
}

}  // namespace team_rules
