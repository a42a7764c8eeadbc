#include "online/zov_api.h"

#include <QJsonDocument>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>

#include "foundation/setting.h"

namespace {
QString& serviceBaseRef() {
    static QString base;
    return base;
}
}  // namespace

ZovApi::ZovApi(QObject* parent)
    : QObject(parent), network_(new QNetworkAccessManager(this)), apiBase_(serviceBaseRef()) {}

void ZovApi::setServiceBase(const QString& apiBase) {
    serviceBaseRef() = apiBase;
}

QString ZovApi::serviceBase() {
    return serviceBaseRef();
}

QString ZovApi::noServiceText() {
    return QStringLiteral("未配置在线服务");
}

void ZovApi::getDictionary(const ZovNetCallBack& callback) {
    get(QStringLiteral("/api/dictionary/all"),
        {{QStringLiteral("userId"), QString::number(Setting::instance()->user.id)}}, callback);
}

void ZovApi::getStsAccess(const ZovNetCallBack& callback) {
    get(QStringLiteral("/api/sts/getAccessId"),
        {{QStringLiteral("userId"), QString::number(Setting::instance()->user.id)},
         {QStringLiteral("useCache"), QStringLiteral("0")}},
        callback);
}

void ZovApi::feedback(int type, const QString& desc, const QStringList& imageKeys,
                      const QString& contact, const ZovNetCallBack& callback) {
    post(QStringLiteral("/api/faq/feedback"),
         {{QStringLiteral("userId"), QString::number(Setting::instance()->user.id)},
          {QStringLiteral("type"), QString::number(type)},
          {QStringLiteral("img"), imageKeys.isEmpty() ? QString() : imageKeys.first()},
          {QStringLiteral("desc"), desc},
          {QStringLiteral("phone"), contact}},
         callback);
}

bool ZovApi::answerOffline(const ZovNetCallBack& callback) {
    if (!apiBase_.isEmpty())
        return false;
    // Offline: answer as a failed request, never synchronously.
    QTimer::singleShot(0, this, [callback] {
        if (callback.reply) {
            callback.reply(false, QJsonObject());
        }
    });
    return true;
}

void ZovApi::post(const QString& path, const QList<QPair<QString, QString>>& form,
                  const ZovNetCallBack& callback) {
    if (answerOffline(callback))
        return;
    QUrlQuery body;
    for (const auto& item : form) {
        body.addQueryItem(item.first, QString::fromLatin1(QUrl::toPercentEncoding(item.second)));
    }
    QNetworkRequest request{QUrl(apiBase_ + path)};
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = network_->post(request, body.toString(QUrl::FullyEncoded).toUtf8());
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, callback] { finish(reply, callback); });
}

void ZovApi::get(const QString& path, const QList<QPair<QString, QString>>& query,
                 const ZovNetCallBack& callback) {
    if (answerOffline(callback))
        return;
    QUrl url(apiBase_ + path);
    QUrlQuery q;
    for (const auto& item : query) {
        q.addQueryItem(item.first, item.second);
    }
    url.setQuery(q);
    QNetworkRequest request(url);
    QNetworkReply* reply = network_->get(request);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, callback] { finish(reply, callback); });
}

void ZovApi::finish(QNetworkReply* reply, const ZovNetCallBack& callback) {
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError &&
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 0) {
        if (callback.handlesNetError) {
            if (callback.reply) {
                callback.reply(false,
                               QJsonObject{{QStringLiteral("netError"), int(reply->error())}});
            }
        } else {
            Q_EMIT Setting::instance()->runTime.netError();
        }
        return;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
    const QJsonObject obj = doc.object();
    if (doc.isObject() && obj.value(QStringLiteral("status")).toInt() == 50) {
        // The sign-in token is no longer valid: the user is signed out.
        Q_EMIT Setting::instance()->user.tokenInvalid();
        return;
    }
    if (callback.reply) {
        callback.reply(doc.isObject() && !obj.isEmpty(), obj);
    }
}

ZovApi* ZovApi::instanceFor(QObject* owner) {
    static QMap<QObject*, ZovApi*> s_apis;
    auto it = s_apis.find(owner);
    if (it != s_apis.end()) {
        return it.value();
    }
    auto* api = new ZovApi(owner);
    s_apis.insert(owner, api);
    // Delete the request object while the owner still exists, so the owner's
    // own child clean-up never reaches it a second time.
    QObject::connect(
        owner, &QObject::destroyed, owner,
        [](QObject* gone) {
            auto found = s_apis.find(gone);
            if (found != s_apis.end()) {
                delete found.value();
                s_apis.erase(found);
            }
        },
        Qt::DirectConnection);
    return api;
}
