#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QThread>
#include <atomic>

// Uploads local files to object storage under given keys, on a thread of its
// own. uploadOver(succeeded, failed) arrives on the thread that owns the
// object. The object must not be destroyed while its thread runs; the
// destructor stops the thread at the next file and waits for it.
class ObjectUploader : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ObjectUploader() override = default;

    virtual void addFile(const QString& localPath, const QString& objectKey) = 0;
    // With an empty list, uploadOver(0, 0) is emitted at once.
    virtual void startUpload() = 0;
    virtual bool isRunning() const = 0;

Q_SIGNALS:
    void uploadOver(int succeeded, int failed);
};

// The object-storage uploader: one signed HTTP PUT per file to
// "<endpoint>/<key>" with temporary credentials (access key id, secret,
// security token). The secret only signs requests; it is never sent or
// logged. The endpoint is a deployment setting; empty, every upload fails.
class ObjectStoreUploader : public ObjectUploader {
    Q_OBJECT
public:
    ObjectStoreUploader(const QString& accessKeyId, const QString& accessKeySecret,
                        const QString& securityToken, QObject* parent = nullptr);
    ~ObjectStoreUploader() override;

    static void setEndpoint(const QString& endpoint);
    static QString endpoint();

    void addFile(const QString& localPath, const QString& objectKey) override;
    void startUpload() override;
    bool isRunning() const override;

private:
    class Worker;
    void runUploads();

    QString accessKeyId_;
    QString accessKeySecret_;
    QString securityToken_;
    QString endpoint_;
    QList<QPair<QString, QString>> files_;
    QThread* thread_ = nullptr;
    std::atomic_bool stop_{false};
    int succeeded_ = 0;
    int failed_ = 0;
};
