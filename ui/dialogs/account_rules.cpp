/*
 * Helpers shared by the account dialogs: a phone-number test, copying a sign-in reply into the
 * singleton user settings, a modal notice, and readings of a reply's "status" and "msg".
 * formCallback wraps a form's reply handler in a ZovNetCallBack. Failures that are empty or carry
 * "netError" go to the form's error handler and then to the program-wide netError signal. Every
 * other reply goes to the form's own handler.
 */
#include "ui/dialogs/account_rules.h"

#include <QDateTime>
#include <QJsonValue>
#include <cmath>

#include "foundation/setting.h"
#include "ui/kit/zov_message_box.h"

namespace account {

namespace {

constexpr qulonglong kPhoneLow = 10000000000ULL;
constexpr qulonglong kPhoneHigh = 19999999999ULL;

// A JSON number with a whole value; anything else reads 0.
qint64 wholeNumber(const QJsonValue& v) {
    if (!v.isDouble()) {
        return 0;
    }
    const double d = v.toDouble();
    if (std::floor(d) != d || std::fabs(d) > 9007199254740992.0) {
        return 0;
    }
    return static_cast<qint64>(d);
}

}  // namespace

bool phoneAccepted(const QString& text) {
    bool ok = false;
    // Text that is not a decimal number makes ok false. "13800000000" passes, while the ten-digit
    // "1380000000" falls below kPhoneLow.
    const qulonglong n = text.toULongLong(&ok, 10);
    return ok && n > kPhoneLow && n < kPhoneHigh;
}

void storeSignedInUser(const QJsonObject& reply, const std::function<void()>& closing) {
    setting::User& user = Setting::instance()->user;
    // Missing keys read as empty strings or 0, so a partial reply blanks these fields instead of
    // keeping their old values.
    user.nick = reply.value(QStringLiteral("nick")).toString();
    user.avatar = reply.value(QStringLiteral("avatar")).toString();
    user.id = static_cast<int>(wholeNumber(reply.value(QStringLiteral("id"))));
    user.phone = reply.value(QStringLiteral("phone")).toString();
    user.vipId = static_cast<int>(wholeNumber(reply.value(QStringLiteral("vipId"))));
    user.vipLevel = static_cast<int>(wholeNumber(reply.value(QStringLiteral("vipLevel"))));
    user.level = static_cast<int>(wholeNumber(reply.value(QStringLiteral("level"))));
    const QJsonObject tokenInfo = reply.value(QStringLiteral("tokeninfo")).toObject();
    user.token = tokenInfo.value(QStringLiteral("token")).toString();
    user.tokenTime = wholeNumber(tokenInfo.value(QStringLiteral("time")));
    user.device = tokenInfo.value(QStringLiteral("device")).toString();
    // An overtime string that does not match kTimeFormat leaves overTime as an invalid QDateTime.
    user.overTime = QDateTime::fromString(tokenInfo.value(QStringLiteral("overtime")).toString(),
                                          QLatin1String(setting::User::kTimeFormat));
    // The dialog closes before listeners of userInfoChanged run and before the record is saved.
    if (closing) {
        closing();
    }
    Q_EMIT user.userInfoChanged();
    user.save();
}

void notice(const QString& text) {
    ZovMessageBox box(text, QStringLiteral("提示"), false);
    box.exec();
}

bool statusIs(bool ok, const QJsonObject& reply, int value) {
    // The contains test stops a missing status from matching a value of 0, since toInt() of an
    // absent value reads 0.
    return ok && reply.contains(QStringLiteral("status")) &&
           reply.value(QStringLiteral("status")).toInt() == value;
}

QString msgOf(const QJsonObject& reply) {
    return reply.value(QStringLiteral("msg")).toString();
}

ZovNetCallBack formCallback(std::function<void(bool, const QJsonObject&)> onReply,
                            std::function<void()> onNetError) {
    ZovNetCallBack cb;
    cb.handleNetError = true;
    cb.callback = [onReply = std::move(onReply), onNetError = std::move(onNetError)](
                      bool ok, const QJsonObject& reply) {
        // An empty failure is a reply that was not JSON at all, or no service
        // address: the form cannot tell either from a network fault.
        if (!ok && (reply.isEmpty() || reply.contains(QStringLiteral("netError")))) {
            if (onNetError) {
                onNetError();
            }
            Q_EMIT Setting::instance()->runTime.netError();
            return;
        }
        // Failures with a non-empty reply, such as one that carries only a status and msg, still
        // reach onReply with ok false.
        if (onReply) {
            onReply(ok, reply);
        }
    };
    return cb;
}

}  // namespace account
