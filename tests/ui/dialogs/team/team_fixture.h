#pragma once

// What the room dialog tests share: the real service with signed-in users,
// rooms made and joined on it as a client would, the painter signed in for
// the program's requests, and waiting for a condition or a modal dialog.

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QtTest>
#include <functional>

#include "foundation/setting.h"
#include "online/zov_api.h"
#include "support/service_process.h"

namespace team_fixture {

inline bool waitFor(const std::function<bool()>& condition, int ms = 10000) {
    for (int i = 0; i < ms / 10 && !condition(); ++i) {
        QTest::qWait(10);
    }
    return condition();
}

// Makes `user` the program's signed-in user.
inline void signIn(const QJsonObject& user, int vipId = 0) {
    setting::User& u = Setting::instance()->user;
    u.id = int(ServiceProcess::idOf(user));
    u.token = ServiceProcess::tokenOf(user);
    u.vipId = vipId;
}

inline qint64 makeRoom(const ServiceProcess& service, const QJsonObject& owner, const QString& name,
                       const QString& pwd = {}, const QString& desc = {}, int userLimit = 8) {
    ServiceItems items{{"name", name},
                       {"userId", QString::number(ServiceProcess::idOf(owner))},
                       {"userLimit", QString::number(userLimit)},
                       {"pwd", pwd},
                       {"type", pwd.isEmpty() ? "1" : "2"},
                       {"allowWatch", "1"},
                       {"paintVersion", "4"},
                       {"groupId", "group-" + name},
                       {"desc", desc}};
    ServiceProcess::addCommonFields(items, owner);
    const QJsonObject reply = service.post(QStringLiteral("/room/create"), items);
    return qint64(reply.value("data").toObject().value("roomId").toDouble());
}

inline int joinRoom(const ServiceProcess& service, const QJsonObject& user, qint64 roomId,
                    const QString& pwd = {}) {
    ServiceItems items{{"userId", QString::number(ServiceProcess::idOf(user))},
                       {"pwd", pwd},
                       {"paintVersion", "4"}};
    ServiceProcess::addCommonFields(items, user);
    return service.post(QStringLiteral("/room/%1/join").arg(roomId), items)
        .value("status")
        .toInt(-1);
}

// The room the service lists under `name` (first of a keyword search).
inline QJsonObject findRoom(const ServiceProcess& service, const QJsonObject& user,
                            const QString& name) {
    ServiceItems items{{"keyword", name}, {"pageNo", "1"}, {"pageSize", "100"}, {"type", "0"}};
    ServiceProcess::addCommonFields(items, user);
    for (const QJsonValue& v :
         service.get(QStringLiteral("/room/search"), items).value("data").toArray()) {
        if (v.toObject().value("name").toString() == name) {
            return v.toObject();
        }
    }
    return {};
}

// The texts of a message box's body.
inline QString boxText(QWidget* box) {
    QStringList texts;
    for (QLabel* label : box->findChildren<QLabel*>(QStringLiteral("lb-14-4-2"))) {
        texts << label->text();
    }
    return texts.join(QLatin1Char('|'));
}

// Runs `act` once the active modal widget is of type T (polling from the
// event loop, so the test can start the modal call right after).
template <class T>
void whenModal(const std::function<void(T*)>& act, int timeoutMs = 10000) {
    auto* timer = new QTimer();
    auto remaining = std::make_shared<int>(timeoutMs / 10);
    QObject::connect(timer, &QTimer::timeout, [timer, act, remaining] {
        if (T* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(w);
        } else if (--*remaining <= 0) {
            timer->stop();
            timer->deleteLater();
            if (QWidget* other = QApplication::activeModalWidget()) {
                other->close();
            }
        }
    });
    timer->start(10);
}

}  // namespace team_fixture
