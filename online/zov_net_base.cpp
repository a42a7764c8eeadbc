/*
 * Sends the online service's GET and POST requests through one network access manager, and passes
 * every reply to a shared finish step before any caller sees it. get and post add the common
 * client fields to the caller's query. They tag the reply with the sign-in token in force when it
 * was sent, then connect its finished signal. finish logs and routes transport errors, parses the
 * body as a JSON object and treats a numeric status 50 as an expired sign-in. download skips all
 * of this and hands the raw reply to its callback.
 */
#include "online/zov_net_base.h"

#include <QDebug>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSysInfo>

#include "foundation/setting.h"
#include "foundation/shell_registration.h"
#include "online/request_text.h"
#include "online/upgrade.h"

ZovNetBase::ZovNetBase(QObject* parent)
    : QObject(parent), manager(new QNetworkAccessManager(this)) {}

ZovNetBase::~ZovNetBase() {
    // Pending replies go with the manager; none of them may reach a handler
    // of this half-destroyed object on the way.
    manager->disconnect();
    // The manager parents its replies. Disconnecting only this object as receiver leaves in place
    // any other connection a caller made to a reply.
    for (QNetworkReply* reply : manager->findChildren<QNetworkReply*>()) {
        reply->disconnect(this);
    }
}

// A user id of 0 or below counts as signed out, so neither cur_user_id nor token is sent.
void ZovNetBase::appendCommonFields(QUrlQuery& items) {
    const Upgrade* upgrade = Upgrade::instance();
    request_text::addItem(items, QStringLiteral("platform"), QStringLiteral("PC"));
    request_text::addItem(items, QStringLiteral("os_version"), QSysInfo::prettyProductName());
    request_text::addItem(items, QStringLiteral("version_code"),
                          QString::number(quint32(upgrade->versionCode())));
    request_text::addItem(items, QStringLiteral("appVer"), upgrade->versionName());
    request_text::addItem(items, QStringLiteral("channel"), QStringLiteral("windows"));
    request_text::addItem(items, QStringLiteral("deviceId"), deviceId());
    request_text::addItem(items, QStringLiteral("device_model"), QStringLiteral("PC"));
    request_text::addItem(items, QStringLiteral("device_brand"), QStringLiteral("windows"));
    const setting::User& user = Setting::instance()->user;
    if (user.id > 0) {
        request_text::addItem(items, QStringLiteral("cur_user_id"), QString::number(user.id));
        request_text::addItem(items, QStringLiteral("token"), user.token);
    }
}

// `items` is changed in place, so a caller who reuses one query for a second request sends the
// common fields twice.
QNetworkReply* ZovNetBase::get(QUrl url, QUrlQuery& items, ZovNetCallBack cb) {
    appendCommonFields(items);
    // Our own encoding, not QUrlQuery's: that one leaves '+' alone, which a
    // form decoder turns into a space.
    url.setQuery(QString::fromLatin1(request_text::formEncode(items)), QUrl::StrictMode);
    QNetworkReply* reply = manager->get(QNetworkRequest(url));
    // Tagged before control returns to the event loop, so the recorded token is the one this
    // request carried even if a sign-in happens while it is in flight.
    rememberToken(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply, cb] { onGetFinished(reply, cb); });
    return reply;
}

QNetworkReply* ZovNetBase::post(QUrl url, QUrlQuery& items, ZovNetCallBack cb) {
    appendCommonFields(items);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = manager->post(request, request_text::formEncode(items));
    rememberToken(reply);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, cb] { onPostFinished(reply, cb); });
    return reply;
}

namespace {
const char kSentToken[] = "zovSentToken";
}  // namespace

void ZovNetBase::rememberToken(QNetworkReply* reply) {
    // A status 50 speaks of the session the request carried; by the time it
    // arrives the painter may have signed in again.
    reply->setProperty(kSentToken, Setting::instance()->user.token);
}

QNetworkReply* ZovNetBase::download(QUrl url, std::function<void(bool, QNetworkReply*)> cb) {
    QNetworkReply* reply = manager->get(QNetworkRequest(url));
    // The lambda captures no `this`. It reads the reply before scheduling its deletion, so `cb`
    // can still read the body.
    connect(reply, &QNetworkReply::finished, this, [reply, cb] {
        const bool ok = reply->error() == QNetworkReply::NoError;
        if (!ok) {
            qDebug().noquote() << "download failed:" << request_text::loggableUrl(reply->url())
                               << reply->error();
        }
        if (cb) {
            cb(ok, reply);
        }
        reply->deleteLater();
    });
    return reply;
}

void ZovNetBase::onGetFinished(QNetworkReply* reply, const ZovNetCallBack& cb) {
    finish(reply, cb);
}

void ZovNetBase::onPostFinished(QNetworkReply* reply, const ZovNetCallBack& cb) {
    finish(reply, cb);
}

void ZovNetBase::finish(QNetworkReply* reply, const ZovNetCallBack& cb) {
    // Deletion waits for the event loop, so the error, URL, body and token property stay readable
    // for the rest of this call, including on every early return.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        // Transport failures and HTTP error statuses alike.
        qDebug().noquote() << "request failed:" << request_text::loggableUrl(reply->url())
                           << reply->error()
                           << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Example: if the request times out with handleNetError true, the callback gets (false,
        // {"netError": code}), where code is the QNetworkReply error as an int. With
        // handleNetError false, only the global notice fires.
        if (cb.handleNetError) {
            if (cb.callback) {
                cb.callback(false, QJsonObject{{QStringLiteral("netError"), int(reply->error())}});
            }
        } else {
            Q_EMIT Setting::instance()->runTime.netError();
        }
        return;
    }
    // Invalid JSON, an array and an empty object all become an empty object, so `ok` is false and
    // the callback still runs with (false, {}).
    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
    const QJsonObject obj = doc.isObject() ? doc.object() : QJsonObject();
    const bool ok = !obj.isEmpty();
    const QJsonValue status = obj.value(QStringLiteral("status"));
    // Only a number counts: the text "50" is an ordinary reply.
    if (ok && status.isDouble() && status.toInt() == 50) {
        setting::User& user = Setting::instance()->user;
        // Example: the request is sent under token A, and the user signs in again and now holds
        // token B. A status 50 for that request is then dropped. When the current token is empty,
        // the refusal always goes on to the sign-out.
        if (!user.token.isEmpty() && reply->property(kSentToken).toString() != user.token) {
            // Sent under an earlier session: the current one is not in question.
            // (While signed out, every refusal still asks for a sign-in.)
            qDebug().noquote() << "stale sign-in refusal ignored:"
                               << request_text::loggableUrl(reply->url());
            return;
        }
        qDebug().noquote() << "sign-in expired:" << request_text::loggableUrl(reply->url());
        // Neither status-50 path calls the caller's callback. tokenInvalid is raised after the
        // local sign-out, so its handlers already see the user as signed out.
        user.logout();
        Q_EMIT user.tokenInvalid();
        return;
    }
    if (cb.callback) {
        cb.callback(ok, obj);
    }
}
