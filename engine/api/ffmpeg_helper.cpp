/*
 * Loads the video adapter library and gives each FFMpegHelper its own codec object; encoding then
 * runs on the helper's thread. resolveExport caches, per library path and under one mutex, either
 * the resolved "ffmpeg" function or the text of why it failed. Each path is therefore tried only
 * once per process. The constructor calls that function to get the helper's codec and records a
 * reason when there is none. startEncode stores the job and starts the thread whose run() encodes;
 * the destructor waits for that thread before releasing the codec.
 */
#include "engine/api/ffmpeg_helper.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>

#include "platform/quillbridge/ffmpeg_codec.h"

namespace {

// Each adapter path is loaded once (thread-safely) and never unloaded, so
// one load serves every helper.
struct Adapter {
    QuillbridgeFfmpegExport entry = nullptr;
    QString failure;
};

QMutex g_adapterMutex;
QString g_libraryPath;

QuillbridgeFfmpegExport resolveExport(QString* error) {
    QMutexLocker lock(&g_adapterMutex);
    // Failures are cached as well, so later helpers on the same path get the same error text
    // without loading again.
    static QHash<QString, Adapter> adapters;
    const QString path = g_libraryPath.isEmpty() ? FFMpegHelper::libraryPath() : g_libraryPath;
    auto it = adapters.find(path);
    if (it == adapters.end()) {
        Adapter adapter;
        // On success the QLibrary is deliberately kept, so the resolved function stays valid for
        // the rest of the process.
        auto* library = new QLibrary(path);
        if (!library->load()) {
            adapter.failure =
                QStringLiteral("adapter library missing: %1").arg(library->errorString());
            delete library;
        } else {
            adapter.entry = reinterpret_cast<QuillbridgeFfmpegExport>(library->resolve("ffmpeg"));
            if (!adapter.entry) {
                adapter.failure = QStringLiteral("adapter library has no \"ffmpeg\" export");
            }
        }
        it = adapters.insert(path, adapter);
    }
    *error = it->failure;
    return it->entry;
}

}  // namespace

void FFMpegHelper::setLibraryPath(const QString& path) {
    QMutexLocker lock(&g_adapterMutex);
    g_libraryPath = path;
}

QString FFMpegHelper::libraryPath() {
    QString folder = QCoreApplication::applicationDirPath();
    // applicationDirPath is empty when no application object exists yet. The running executable's
    // folder, read through /proc/self/exe, is used then.
    if (folder.isEmpty()) {
        folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    }
    return QDir(folder).absoluteFilePath(QStringLiteral("libQuillbridge.so"));
}

FFMpegHelper::FFMpegHelper(QObject* parent) : QThread(parent) {
    // The entry is called once per helper, so each helper owns a separate codec and releases it in
    // its destructor.
    if (QuillbridgeFfmpegExport entry = resolveExport(&loadError_)) {
        codec_ = entry();
        if (!codec_) {
            loadError_ = QStringLiteral("adapter library gave no codec");
        }
    }
    if (!codec_) {
        qWarning().noquote() << "video:" << loadError_;
    }
}

FFMpegHelper::~FFMpegHelper() {
    // Waiting first means run() never uses a released codec. wait() returns at once when the
    // thread was never started.
    wait();
    if (codec_) {
        codec_->release();
    }
}

void FFMpegHelper::startEncode(const QString& path, int width, int height, int frameRate,
                               FFMpegImageProvider* provider) {
    if (!provider) {
        return;
    }
    if (!codec_) {
        // Reported like any failed encode, so the export ends and frees
        // what it holds.
        provider->finish(false);
        return;
    }
    // These are set before start(), so run() on the new thread reads the finished job.
    path_ = path;
    width_ = width;
    height_ = height;
    frameRate_ = frameRate;
    provider_ = provider;
    start(QThread::InheritPriority);
}

void FFMpegHelper::playVideo(const QString& path,
                             int (*frame)(const unsigned char*, int, int, int, void*), void* user) {
    if (codec_) {
        // Like run(), the path is passed in the local 8-bit encoding.
        codec_->play(path.toLocal8Bit().constData(), frame, user);
    }
}

// Reached only through startEncode, which starts the thread only after checking that a codec
// exists.
void FFMpegHelper::run() {
    codec_->encode(path_.toLocal8Bit().constData(), width_, height_, frameRate_, provider_);
}
