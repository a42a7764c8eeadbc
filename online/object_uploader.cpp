/*
 * Wraps an uploader made by a dynamically loaded adapter library and drives a batch of file
 * uploads on a worker thread. The constructor picks the adapter path (the test override or
 * libQuillbridge.so beside the executable) and gives the adapter the store endpoint. It then asks
 * the adapter for an uploader and hands it the credentials. addFile fills the list, startUpload
 * runs runUploads on a QThread, and the adapter's progress callback comes back through this object
 * as uploadProcess signals; the thread's queued finished signal reports the tallies as uploadOver.
 * StoreCredentials reads the three strings from a reply, keeps them as QObject properties and
 * builds an uploader from them.
 */
#include "online/object_uploader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>
#include <QVector>

#include "online/zov_api.h"
#include "platform/quillbridge/oss_uploader.h"

namespace {

// Guards g_endpoint, g_libraryPath and the adapter cache in adapterAt; shared by every instance
// and the static setters.
QMutex g_mutex;
// Endpoint override from setEndpoint; while empty, endpoint() derives one from the service base.
QString g_endpoint;
// Adapter path override from setLibraryPath; while empty, libraryPath() is used.
QString g_libraryPath;

// The two exports resolved from one adapter library; either stays null when the load failed or the
// export is absent.
struct Adapter {
    QuillbridgeOssExport make = nullptr;
    QuillbridgeOssEndpointExport endpoint = nullptr;
};

// Each adapter path is loaded once and never unloaded (the uploaders it made
// may outlive any one owner). Called under g_mutex.
Adapter adapterAt(const QString& path) {
    // Keyed by path, and a failed load is cached too (with null exports), so a bad path is
    // attempted only once per process.
    static QHash<QString, Adapter> adapters;
    auto it = adapters.find(path);
    if (it == adapters.end()) {
        Adapter adapter;
        // Left allocated after a successful load so the library stays loaded; only a failed load
        // is deleted.
        auto* library = new QLibrary(path);
        if (library->load()) {
            adapter.make = reinterpret_cast<QuillbridgeOssExport>(library->resolve("oss"));
            adapter.endpoint =
                reinterpret_cast<QuillbridgeOssEndpointExport>(library->resolve("ossEndpoint"));
        } else {
            delete library;
        }
        it = adapters.insert(path, adapter);
    }
    return *it;
}

}  // namespace

ObjectStoreUploader::ObjectStoreUploader(const QString& accessKeyId, const QString& accessKeySecret,
                                         const QString& securityToken, QObject* parent)
    : ObjectUploader(parent) {
    // Resolved before taking g_mutex because endpoint() locks g_mutex itself, and a non-recursive
    // QMutex locked twice on one thread deadlocks.
    const QString store = endpoint();
    {
        QMutexLocker lock(&g_mutex);
        const Adapter adapter = adapterAt(g_libraryPath.isEmpty() ? libraryPath() : g_libraryPath);
        if (adapter.make) {
            // The endpoint export is optional; without it the uploader is made without being given
            // the store address.
            if (adapter.endpoint)
                adapter.endpoint(store.toLocal8Bit().constData());
            uploader_ = adapter.make();
        }
    }
    // A missing adapter is not reported here: every file of a run fails, and
    // the caller turns that into its own message.
    if (uploader_)
        uploader_->setCredentials(accessKeyId.toLocal8Bit().constData(),
                                  accessKeySecret.toLocal8Bit().constData(),
                                  securityToken.toLocal8Bit().constData());
}

// Raising stop_ makes runUploads count the remaining files as failed without sending them; a file
// already in transfer finishes before wait() returns. The adapter's uploader is then released
// through its own release().
ObjectStoreUploader::~ObjectStoreUploader() {
    if (thread_) {
        stop_ = true;
        thread_->wait();
        delete thread_;
    }
    if (uploader_)
        uploader_->release();
}

void ObjectStoreUploader::setEndpoint(const QString& endpoint) {
    QMutexLocker lock(&g_mutex);
    g_endpoint = endpoint;
}

QString ObjectStoreUploader::endpoint() {
    {
        QMutexLocker lock(&g_mutex);
        if (!g_endpoint.isEmpty())
            return g_endpoint;
    }
    const QString base = ZovApi::serviceBase();
    return base.isEmpty() ? QString() : base + QStringLiteral("/store");
}

void ObjectStoreUploader::setLibraryPath(const QString& path) {
    QMutexLocker lock(&g_mutex);
    g_libraryPath = path;
}

// applicationDirPath is empty when no QCoreApplication exists; then the executable's folder is
// read from the /proc/self/exe link, which only Linux provides.
QString ObjectStoreUploader::libraryPath() {
    QString folder = QCoreApplication::applicationDirPath();
    if (folder.isEmpty())
        folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return QDir(folder).absoluteFilePath(QStringLiteral("libQuillbridge.so"));
}

void ObjectStoreUploader::addFile(const QString& localPath, const QString& objectKey) {
    files_.append({localPath, objectKey});
}

bool ObjectStoreUploader::isRunning() const {
    return thread_ && thread_->isRunning();
}

// An empty list reports uploadOver(0, 0) synchronously, before any thread exists. Once a thread
// was created, later calls do nothing, even after it has finished.
void ObjectStoreUploader::startUpload() {
    if (files_.isEmpty()) {
        Q_EMIT uploadOver(0, 0);
        return;
    }
    if (thread_)
        return;  // one batch per object
    // The lambda runs on the new thread against this object's members; finished is queued so
    // uploadOver is emitted on the owner's thread with the final counts.
    thread_ = QThread::create([this] { runUploads(); });
    connect(
        thread_, &QThread::finished, this, [this] { Q_EMIT uploadOver(succeeded_, failed_); },
        Qt::QueuedConnection);
    thread_->start(QThread::InheritPriority);
}

// Blocks until the adapter returns; its progress callbacks arrive on the calling thread with this
// object as user data.
bool ObjectStoreUploader::uploadOne(const QString& localPath, const QString& objectKey) {
    if (!uploader_)
        return false;
    return uploader_->upload(localPath.toLocal8Bit().constData(),
                             objectKey.toLocal8Bit().constData(), &progressCallback, this);
}

void ObjectStoreUploader::runUploads() {
    // Reset on the worker thread at the start of the run; progress signals of this run read them
    // from the same thread.
    succeeded_ = failed_ = uploadedSize_ = totalSize_ = 0;
    // Sizes are 32-bit like the progress they feed.
    QVector<int> sizes;
    sizes.reserve(files_.size());
    for (const auto& file : qAsConst(files_)) {
        const int size = static_cast<int>(QFileInfo(file.first).size());
        sizes.append(size);
        // Example: files of 1000 and 3000 bytes give totalSize_ 4000; a missing file reads as size
        // 0.
        totalSize_ += size;
    }
    for (int i = 0; i < files_.size(); ++i) {
        // The owner is going away: the files not yet sent count as failed.
        if (!stop_ && uploadOne(files_[i].first, files_[i].second)) {
            uploadedSize_ += sizes[i];
            ++succeeded_;
        } else {
            // Reached by a file the adapter rejects and by every file once stop_ is set;
            // uploadedSize_ grows only by stored files.
            ++failed_;
        }
    }
}

// Static trampoline for the adapter's C-style callback: only the second argument (bytes of the
// current file sent) is used, and userData is the this pointer uploadOne passed.
void ObjectStoreUploader::progressCallback(std::int32_t, std::int32_t transferred, std::int32_t,
                                           void* userData) {
    static_cast<ObjectStoreUploader*>(userData)->onProgress(transferred);
}

// Example: with the first of two files (1000 and 3000 bytes) stored, 500 bytes of the second
// report 1500 of 4000. totalCount is the list length, not succeeded plus failed.
void ObjectStoreUploader::onProgress(int transferred) {
    Q_EMIT uploadProcess(uploadedSize_ + transferred, totalSize_, succeeded_, failed_,
                         files_.size());
}

// Missing keys become empty strings, which isComplete then rejects.
StoreCredentials StoreCredentials::fromReply(const QJsonObject& reply) {
    return StoreCredentials{reply.value(QStringLiteral("AccessKeyId")).toString(),
                            reply.value(QStringLiteral("AccessKeySecret")).toString(),
                            reply.value(QStringLiteral("SecurityToken")).toString()};
}

bool StoreCredentials::isComplete() const {
    return !accessKeyId.isEmpty() && !accessKeySecret.isEmpty() && !securityToken.isEmpty();
}

// Stored as dynamic properties akid, aks and token; of() reads the same names back, so the two
// must stay in step.
void StoreCredentials::attachTo(QObject* holder) const {
    holder->setProperty("akid", accessKeyId);
    holder->setProperty("aks", accessKeySecret);
    holder->setProperty("token", securityToken);
}

StoreCredentials StoreCredentials::of(const QObject* holder) {
    return StoreCredentials{holder->property("akid").toString(), holder->property("aks").toString(),
                            holder->property("token").toString()};
}

// Created with no parent, so the QObject tree never deletes it.
ObjectStoreUploader* StoreCredentials::newUploader() const {
    return new ObjectStoreUploader(accessKeyId, accessKeySecret, securityToken, nullptr);
}
