#include "online/object_uploader.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {
QString& endpointRef() {
    static QString endpoint;
    return endpoint;
}
constexpr int kPutTimeoutMs = 60000;
}  // namespace

ObjectStoreUploader::ObjectStoreUploader(const QString& accessKeyId, const QString& accessKeySecret,
                                         const QString& securityToken, QObject* parent)
    : ObjectUploader(parent),
      accessKeyId_(accessKeyId),
      accessKeySecret_(accessKeySecret),
      securityToken_(securityToken),
      endpoint_(endpointRef()) {}

ObjectStoreUploader::~ObjectStoreUploader() {
    if (thread_) {
        stop_ = true;
        thread_->wait();
        delete thread_;
    }
}

void ObjectStoreUploader::setEndpoint(const QString& endpoint) {
    endpointRef() = endpoint;
}

QString ObjectStoreUploader::endpoint() {
    return endpointRef();
}

void ObjectStoreUploader::addFile(const QString& localPath, const QString& objectKey) {
    files_.append({localPath, objectKey});
}

bool ObjectStoreUploader::isRunning() const {
    return thread_ && thread_->isRunning();
}

void ObjectStoreUploader::startUpload() {
    if (files_.isEmpty()) {
        Q_EMIT uploadOver(0, 0);
        return;
    }
    if (thread_)
        return;
    thread_ = QThread::create([this] { runUploads(); });
    connect(
        thread_, &QThread::finished, this, [this] { Q_EMIT uploadOver(succeeded_, failed_); },
        Qt::QueuedConnection);
    thread_->start();
}

void ObjectStoreUploader::runUploads() {
    QNetworkAccessManager network;
    for (const auto& file : qAsConst(files_)) {
        if (stop_) {
            ++failed_;
            continue;
        }
        QFile source(file.first);
        if (endpoint_.isEmpty() || !source.open(QIODevice::ReadOnly)) {
            ++failed_;
            continue;
        }
        const QByteArray body = source.readAll();
        const QString contentType = QStringLiteral("image/jpeg");
        const QString date = QLocale::c().toString(QDateTime::currentDateTimeUtc(),
                                                   QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")) +
                             QStringLiteral(" GMT");
        const QString canonical = QStringLiteral("PUT\n\n%1\n%2\nx-oss-security-token:%3\n/%4")
                                      .arg(contentType, date, securityToken_, file.second);
        const QByteArray signature =
            QMessageAuthenticationCode::hash(canonical.toUtf8(), accessKeySecret_.toUtf8(),
                                             QCryptographicHash::Sha1)
                .toBase64();
        QNetworkRequest request(QUrl(endpoint_ + QLatin1Char('/') + file.second));
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        request.setRawHeader("Date", date.toLatin1());
        request.setRawHeader("x-oss-security-token", securityToken_.toUtf8());
        request.setRawHeader("Authorization", "OSS " + accessKeyId_.toUtf8() + ':' + signature);
        QNetworkReply* reply = network.put(request, body);
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, reply, &QNetworkReply::abort);
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        timeout.start(kPutTimeoutMs);
        // The owner is going away: end the running request rather than wait it out.
        QTimer stopWatch;
        QObject::connect(&stopWatch, &QTimer::timeout, reply, [this, reply] {
            if (stop_)
                reply->abort();
        });
        stopWatch.start(50);
        loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300)
            ++succeeded_;
        else
            ++failed_;
        delete reply;
    }
}
