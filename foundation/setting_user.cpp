/*
 * Converts the signed-in account to and from its JSON form, with the token, its time and its
 * expiry nested under tokenInfo. It also clears the account on sign-out. logout reaches the
 * storage through the parent Setting object, so the cleared state is written immediately.
 */
#include "foundation/setting_user.h"

#include <QDebug>

#include "foundation/setting.h"

namespace setting {

User::User(QObject* parent) : Base(parent) {}

QJsonObject User::serialize() {
    QJsonObject tokenInfo;
    // tokenTime goes out as decimal text, and deserialize parses it back with toLongLong.
    tokenInfo.insert(QStringLiteral("t"), QString::number(tokenTime));
    tokenInfo.insert(QStringLiteral("token"), token);
    tokenInfo.insert(QStringLiteral("overTime"),
                     overTime.isNull() ? QString() : overTime.toString(QLatin1String(kTimeFormat)));
    QJsonObject obj;
    obj.insert(QStringLiteral("id"), id);
    obj.insert(QStringLiteral("phone"), phone);
    obj.insert(QStringLiteral("nick"), nick);
    obj.insert(QStringLiteral("avatar"), avatar);
    obj.insert(QStringLiteral("vipId"), vipId);
    obj.insert(QStringLiteral("vipLevel"), vipLevel);
    obj.insert(QStringLiteral("level"), level);
    obj.insert(QStringLiteral("tokenInfo"), tokenInfo);
    obj.insert(QStringLiteral("isPhoneSeted"), isPhoneSeted);
    return obj;
}

void User::deserialize(const QJsonObject& obj) {
    if (obj.isEmpty()) {
        return;
    }
    id = obj.value(QStringLiteral("id")).toInt(0);
    phone = obj.value(QStringLiteral("phone")).toString();
    nick = obj.value(QStringLiteral("nick")).toString();
    avatar = obj.value(QStringLiteral("avatar")).toString();
    vipId = obj.value(QStringLiteral("vipId")).toInt(0);
    vipLevel = obj.value(QStringLiteral("vipLevel")).toInt(0);
    level = obj.value(QStringLiteral("level")).toInt(0);
    const QJsonObject tokenInfo = obj.value(QStringLiteral("tokenInfo")).toObject();
    bool ok = false;
    tokenTime = tokenInfo.value(QStringLiteral("t")).toString().toLongLong(&ok);
    // A missing or non-numeric "t" yields 0.
    if (!ok) {
        tokenTime = 0;
    }
    token = tokenInfo.value(QStringLiteral("token")).toString();
    const QString over = tokenInfo.value(QStringLiteral("overTime")).toString();
    // Text that does not match kTimeFormat gives an invalid QDateTime from fromString.
    overTime =
        over.isEmpty() ? QDateTime() : QDateTime::fromString(over, QLatin1String(kTimeFormat));
    isPhoneSeted = obj.value(QStringLiteral("isPhoneSeted")).toBool(false);
}

void User::logout() {
    id = 0;
    vipId = 0;
    vipLevel = 0;
    level = 0;
    tokenTime = 0;
    phone.clear();
    nick.clear();
    avatar.clear();
    token.clear();
    device.clear();
    overTime = QDateTime();
    isPhoneSeted = false;
    save();
    // The token must not outlive the sign-out on disk: write the cleared
    // state now rather than at the writer's next wake-up, and drop the
    // previous copies, which still hold it.
    if (auto* root = qobject_cast<Setting*>(parent())) {
        if (!root->storage.writeNow(true)) {
            qWarning() << "settings: the signed-out state could not be written at once";
        }
    }
}

}  // namespace setting
