#pragma once

// A sign-in the program stored at an earlier run, planted for end-to-end tests
// whose subject is not the sign-in itself (that one is `e2e_accounts`'): `zov`
// started on these user folders is signed in as `user` from its start.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "support/service_process.h"

// `home` is the folder given to userFoldersEnvironment; `user` a sign-in
// reply of the service.
inline bool storeSignIn(const QString& home, const QJsonObject& user) {
    const QJsonObject tokenInfo{
        {"t", "0"}, {"token", ServiceProcess::tokenOf(user)}, {"overTime", ""}};
    const QJsonObject stored{{"setting.User", QJsonObject{{"id", ServiceProcess::idOf(user)},
                                                          {"tokenInfo", tokenInfo}}}};
    const QString path = home + QStringLiteral("/data/Korvanest/s.dat");
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    const QByteArray bytes = qCompress(QJsonDocument(stored).toJson());
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
