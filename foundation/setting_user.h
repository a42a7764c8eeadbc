#pragma once

#include <QDateTime>
#include <QString>

#include "foundation/setting_base.h"

namespace setting {

// The signed-in account. It is saved, so the user stays signed in across
// starts. The token is a secret: it is never logged, and the settings files
// that hold it are readable only by the user.
class User : public Base {
    Q_OBJECT
public:
    // Format of "overTime" in the settings file (local time).
    static constexpr const char* kTimeFormat = "yyyy-MM-dd hh:mm:ss";

    explicit User(QObject* parent = nullptr);

    QJsonObject serialize() override;
    // Does nothing for an empty object; `device` is never read.
    void deserialize(const QJsonObject& obj) override;

    // Clears the account and writes the cleared state to disk at once,
    // removing the settings copies that still hold the old token. Emits
    // nothing.
    void logout();

    int id = 0;  // 0: nobody is signed in
    QString phone;
    QString nick;
    QString avatar;
    int vipId = 0;
    int vipLevel = 0;
    int level = 0;
    qint64 tokenTime = 0;  // saved as decimal text under "tokenInfo"/"t"
    QString token;
    QString device;      // not saved
    QDateTime overTime;  // local time; null when unknown
    bool isPhoneSeted = false;

Q_SIGNALS:
    void userInfoChanged();
    void tokenInvalid();
};

}  // namespace setting
