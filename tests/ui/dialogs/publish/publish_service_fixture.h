#pragma once

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "foundation/setting.h"
#include "online/object_uploader.h"
#include "online/zov_api.h"
#include "support/service_process.h"

// The real zov-service with the lists the publish form shows: two
// categories, two recommendation zones, 25 "猫" topics and two "狗" topics,
// 25 "夏日" activities and one "冬日", three albums. The client is pointed at
// it and signed in.
namespace publish_fixture {

inline QJsonObject seed() {
    QJsonArray topics;
    for (int i = 1; i <= 25; ++i)
        topics.append(QJsonObject{{"id", 100 + i},
                                  {"name", QStringLiteral("猫%1").arg(i)},
                                  {"coverUrl", QString()},
                                  {"memberCount", i}});
    topics.append(QJsonObject{{"id", 201}, {"name", QStringLiteral("狗1")}, {"memberCount", 3}});
    topics.append(QJsonObject{{"id", 202}, {"name", QStringLiteral("狗2")}, {"memberCount", 4}});
    QJsonArray activities;
    for (int i = 1; i <= 25; ++i)
        activities.append(QJsonObject{
            {"id", 500 + i}, {"name", QStringLiteral("夏日%1").arg(i)}, {"memberCount", i}});
    activities.append(
        QJsonObject{{"id", 601}, {"name", QStringLiteral("冬日1")}, {"memberCount", 1}});
    return QJsonObject{
        {"factions", QJsonArray{QJsonObject{{"id", 1},
                                            {"name", QStringLiteral("插画")},
                                            {"description", QStringLiteral("一张画")}},
                                QJsonObject{{"id", 2},
                                            {"name", QStringLiteral("漫画")},
                                            {"description", QStringLiteral("一个故事")}}}},
        {"recommendTypes",
         QJsonArray{
             QJsonObject{{"id", 2}, {"name", QStringLiteral("不显示")}, {"difficultStart", "1"}},
             QJsonObject{
                 {"id", 3}, {"name", QStringLiteral("新人专区")}, {"difficultStart", "2.5"}},
             QJsonObject{{"id", 5}, {"name", QStringLiteral("精品")}, {"difficultStart", "4"}}}},
        {"topics", topics},
        {"activities", activities},
        {"albums", QJsonArray{QJsonObject{{"id", 301}, {"albumName", QStringLiteral("我的画集")}},
                              QJsonObject{{"id", 302}, {"albumName", QStringLiteral("速写")}},
                              QJsonObject{{"id", 303}, {"albumName", QStringLiteral("练习")}}}},
    };
}

// Starts the service with the seed and signs a user in, as the
// client: the settings hold the user's id and token and the phone counts as
// bound.
inline bool start(ServiceProcess& service, const QString& phone, QString* error) {
    const QString data = service.dataDir();
    QDir().mkpath(data);
    QFile file(data + QStringLiteral("/seed.json"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(QJsonDocument(seed()).toJson());
    file.close();
    if (!service.start(error))
        return false;
    const QJsonObject user = service.registerAndSignIn(phone, QStringLiteral("secret1"), error);
    if (user.isEmpty())
        return false;
    setting::User& u = Setting::instance()->user;
    u.id = int(ServiceProcess::idOf(user));
    u.token = ServiceProcess::tokenOf(user);
    u.isPhoneSeted = true;
    ZovApi::setServiceBase(service.baseUrl());
    ObjectStoreUploader::setEndpoint(service.baseUrl() + QStringLiteral("/store"));
    return true;
}

// How many requests of that path the service has answered so far.
inline int requestsOf(const ServiceProcess& service, const QString& path) {
    return service.log().count(path);
}

}  // namespace publish_fixture
