#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QThread>
#include <atomic>
#include <cstdint>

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

class ObjectStorageUploader;

// The object-storage uploader. The transfer is the adapter library's
// ("libQuillbridge.so" in the program's folder, export "oss"): this object
// owns one uploader the adapter makes, hands it the temporary credentials
// (access key id, secret, security token) and sends the files of its list one
// after another on its own thread. The secret only signs requests inside the
// adapter; it is never sent or logged. Without the adapter every file fails.
class ObjectStoreUploader : public ObjectUploader {
    Q_OBJECT
public:
    ObjectStoreUploader(const QString& accessKeyId, const QString& accessKeySecret,
                        const QString& securityToken, QObject* parent = nullptr);
    ~ObjectStoreUploader() override;

    // The store's address; when none is set, the online service's base
    // address + "/store" (empty while offline: every upload fails).
    static void setEndpoint(const QString& endpoint);
    static QString endpoint();
    // Where the adapter is loaded from (tests); empty: the program's folder.
    static void setLibraryPath(const QString& path);
    static QString libraryPath();

    void addFile(const QString& localPath, const QString& objectKey) override;
    void startUpload() override;
    bool isRunning() const override;
    // One upload on the calling thread (true: stored); false without an
    // adapter. Not while the object's own run is going.
    bool uploadOne(const QString& localPath, const QString& objectKey);

Q_SIGNALS:
    // Progress inside the current file: uploadedSize counts the files stored
    // so far and the bytes of the current one sent so far.
    void uploadProcess(int uploadedSize, int totalSize, int successCount, int failCount,
                       int totalCount);

private:
    void runUploads();
    void onProgress(int transferred);
    static void progressCallback(std::int32_t, std::int32_t transferred, std::int32_t,
                                 void* userData);

    ObjectStorageUploader* uploader_ = nullptr;
    QList<QPair<QString, QString>> files_;
    QThread* thread_ = nullptr;
    std::atomic_bool stop_{false};
    int succeeded_ = 0;
    int failed_ = 0;
    int uploadedSize_ = 0;
    int totalSize_ = 0;
};

// The temporary store credentials a "getStsAccess" reply carries. A busy box
// keeps them between its steps (as properties of the box); an upload takes
// them from there.
struct StoreCredentials {
    QString accessKeyId;
    QString accessKeySecret;
    QString securityToken;

    static StoreCredentials fromReply(const QJsonObject& reply);
    bool isComplete() const;
    void attachTo(QObject* holder) const;
    static StoreCredentials of(const QObject* holder);
    // Without a parent: the uploader deletes itself once it has reported, so
    // a closing dialog never destroys a running upload.
    ObjectStoreUploader* newUploader() const;
};
