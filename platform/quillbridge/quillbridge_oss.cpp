// The adapter's object-storage uploader: one signed HTTP PUT per file to the
// service's store, "<endpoint>/<key>". The signature is the store's own:
//   signing key = lower-case hex SHA-256 of AccessKeySecret
//   signature   = lower-case hex HMAC-SHA256(signing key,
//                     "PUT\n" key "\n" X-Zov-Date "\n" X-Zov-Content-Sha256)
// sent with X-Zov-Access-Key, X-Zov-Security-Token and X-Zov-Date (seconds
// since the epoch). The secret itself never leaves this object.

#include "platform/quillbridge/oss_uploader.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <limits>

namespace {

// Largest file one PUT carries (the store's own limit).
constexpr qint64 kMaxObjectBytes = 256 * 1024 * 1024;
// A transfer that makes no progress for this long is given up.
constexpr int kStallTimeoutMs = 60000;

QMutex g_endpointMutex;
QString g_endpoint;

std::int32_t clamp32(qint64 v) {
    if (v < 0)
        return 0;
    return v > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                        : static_cast<std::int32_t>(v);
}

class StoreUploader final : public ObjectStorageUploader {
public:
    explicit StoreUploader(QString endpoint) : endpoint_(std::move(endpoint)) {}

    void setCredentials(const char* accessKeyId, const char* accessKeySecret,
                        const char* securityToken) override {
        accessKeyId_ = QByteArray(accessKeyId ? accessKeyId : "");
        securityToken_ = QByteArray(securityToken ? securityToken : "");
        // Only the signing key derived from the secret is kept.
        signingKey_ = QCryptographicHash::hash(QByteArray(accessKeySecret ? accessKeySecret : ""),
                                               QCryptographicHash::Sha256)
                          .toHex();
    }

    bool upload(const char* localPath, const char* objectKey, UploadProgressCallback progress,
                void* userData) override {
        if (!localPath || !objectKey || endpoint_.isEmpty() || accessKeyId_.isEmpty() ||
            securityToken_.isEmpty())
            return false;
        QFile source(QString::fromLocal8Bit(localPath));
        if (!source.open(QIODevice::ReadOnly) || source.size() > kMaxObjectBytes)
            return false;
        const QByteArray body = source.readAll();
        if (body.size() != source.size())
            return false;
        const QByteArray key(objectKey);
        const QByteArray date = QByteArray::number(QDateTime::currentSecsSinceEpoch());
        const QByteArray contentSha =
            QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
        const QByteArray signature =
            QMessageAuthenticationCode::hash("PUT\n" + key + '\n' + date + '\n' + contentSha,
                                             signingKey_, QCryptographicHash::Sha256)
                .toHex();
        // The key goes into the target as it is: the store accepts only plain
        // characters in keys and refuses everything else itself.
        const QUrl url(endpoint_ + QLatin1Char('/') + QString::fromLocal8Bit(key),
                       QUrl::StrictMode);
        if (!url.isValid())
            return false;
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/octet-stream"));
        request.setRawHeader("X-Zov-Access-Key", accessKeyId_);
        request.setRawHeader("X-Zov-Security-Token", securityToken_);
        request.setRawHeader("X-Zov-Date", date);
        request.setRawHeader("X-Zov-Content-Sha256", contentSha);
        request.setRawHeader("Authorization", "ZOV-HMAC-SHA256 " + signature);

        QNetworkAccessManager network;
        QNetworkReply* reply = network.put(request, body);
        QEventLoop loop;
        QTimer stall;
        stall.setSingleShot(true);
        QObject::connect(&stall, &QTimer::timeout, reply, &QNetworkReply::abort);
        qint64 reported = 0;
        QObject::connect(reply, &QNetworkReply::uploadProgress, &loop,
                         [&](qint64 sent, qint64 total) {
                             stall.start(kStallTimeoutMs);
                             if (progress && sent > reported) {
                                 const qint64 increment = sent - reported;
                                 reported = sent;
                                 progress(clamp32(increment), clamp32(sent),
                                          clamp32(total > 0 ? total : body.size()), userData);
                             }
                         });
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        stall.start(kStallTimeoutMs);
        if (!reply->isFinished())
            loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool stored =
            reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
        delete reply;
        return stored;
    }

    void release() override { delete this; }

private:
    ~StoreUploader() = default;

    QString endpoint_;
    QByteArray accessKeyId_;
    QByteArray securityToken_;
    QByteArray signingKey_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void ossEndpoint(const char* endpoint) {
    QMutexLocker lock(&g_endpointMutex);
    g_endpoint = QString::fromLocal8Bit(endpoint ? endpoint : "");
    while (g_endpoint.endsWith(QLatin1Char('/')))
        g_endpoint.chop(1);
}

extern "C" __attribute__((visibility("default"))) ObjectStorageUploader* oss() {
    QMutexLocker lock(&g_endpointMutex);
    return new StoreUploader(g_endpoint);
}
