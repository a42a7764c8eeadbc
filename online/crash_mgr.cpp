/*
 * Uploads the crash dumps found in dumpDir() and builds the system report sent with them.
 * uploadDmpsInThread asks the service for object-store credentials only when a ".dmp" is pending;
 * onDumpUploadCredentials puts complete credentials into a new CrashMgr and starts it on Qt's
 * global pool; run then uploads each ".dmp" under a key from the current date and dumpTraceMd5,
 * and emits dmpUploaded for each one stored. markDumpUploaded renames a dump to ".dmp.d", and a
 * later run deletes such files.
 */
#include "online/crash_mgr.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QThreadPool>
#include <QWidget>

#include "foundation/setting.h"
#include "foundation/shell_registration.h"
#include "foundation/text_utils.h"
#include "online/crash_handler.h"
#include "online/object_uploader.h"
#include "online/system_info.h"
#include "online/upgrade.h"
#include "online/zov_api.h"
#include "ui/kit/ui.h"

namespace {

// When the painting engine was built, in the C library's time-stamp form.
constexpr char kEngineBuildTime[] = "Thu Aug 19 18:47:26 2021";

// Plain files only, no symlinks, unsorted, so dumps are handled in directory order.
QFileInfoList dumpEntries() {
    return QDir(dumpDir()).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::NoSort);
}

bool anyPending(const QFileInfoList& entries) {
    for (const QFileInfo& e : entries) {
        // A renamed "x.dmp.d" ends in ".d", not ".dmp", so dumps already marked do not count as
        // pending.
        if (e.fileName().endsWith(QLatin1String(".dmp")))
            return true;
    }
    return false;
}

// One file through the store uploader, waited for on this pool thread.
bool uploadOne(CrashMgr* mgr, const QString& local, const QString& key) {
    ObjectStoreUploader uploader(mgr->accessKeyId, mgr->accessKeySecret, mgr->securityToken);
    uploader.addFile(local, key);
    QEventLoop loop;
    int stored = 0;
    // If uploadOver arrives before startUpload returns, the flag skips exec, which would otherwise
    // wait with nothing left to quit it.
    bool over = false;
    QObject::connect(&uploader, &ObjectUploader::uploadOver, &loop,
                     [&loop, &stored, &over](int succeeded, int) {
                         stored = succeeded;
                         over = true;
                         loop.quit();
                     });
    uploader.startUpload();
    if (!over)
        loop.exec();
    // Success means exactly one file stored, the only one added.
    return stored == 1;
}

}  // namespace

CrashMgr::CrashMgr() = default;
CrashMgr::~CrashMgr() = default;

void CrashMgr::uploadDmpsInThread() {
    if (!anyPending(dumpEntries()))
        return;
    ZovNetCallBack cb;
    cb.handleNetError = false;
    cb.callback = onDumpUploadCredentials;
    // Without a main window the API object is tied to the Upgrade instance.
    QObject* owner = UI::mainWindow() ? static_cast<QObject*>(UI::mainWindow())
                                      : static_cast<QObject*>(Upgrade::instance());
    ZovApi::instanceFor(owner)->getStsAccess(cb);
}

void onDumpUploadCredentials(bool, const QJsonObject& reply) {
    const StoreCredentials credentials = StoreCredentials::fromReply(reply);
    // With any credential missing no task starts; the dumps stay for a later pass.
    if (!credentials.isComplete())
        return;
    // A QRunnable deletes itself after run by default, so the pool takes ownership of this object.
    auto* mgr = new CrashMgr();
    mgr->accessKeyId = credentials.accessKeyId;
    mgr->accessKeySecret = credentials.accessKeySecret;
    mgr->securityToken = credentials.securityToken;
    // The device id is read on the pool thread; it was computed (and cached)
    // for the credentials request already.
    deviceId();
    QThreadPool::globalInstance()->start(mgr, 0);
}

void CrashMgr::run() {
    const QFileInfoList entries = dumpEntries();
    // Deleting ".d" files happens only in a pass that also finds a pending ".dmp".
    if (!anyPending(entries))
        return;
    setting::RunTime* runTime = &Setting::instance()->runTime;
    for (const QFileInfo& e : entries) {
        const QString name = e.fileName();
        const QString local = e.absoluteFilePath();
        if (name.endsWith(QLatin1String(".dmp"))) {
            // The same file name on the same device always gives the same md5, so repeated uploads
            // of one dump share a key unless the date folder, taken from the upload day rather
            // than the crash, changes.
            const QString md5 = dumpTraceMd5(name);
            const QString key = QStringLiteral("pc/dmps/") +
                                QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd/")) + md5 +
                                QStringLiteral(".dmp");
            // A failed upload leaves the file as it is; it is retried on a later pass.
            if (uploadOne(this, local, key))
                Q_EMIT runTime->dmpUploaded(local, key, md5);
        } else if (name.endsWith(QLatin1String(".d"))) {
            QFile::remove(local);
        }
    }
}

bool markDumpUploaded(const QString& path) {
    // Fails, for example, when the ".d" name already exists.
    return QFile::rename(path, path + QStringLiteral(".d"));
}

QString dumpTraceMd5(const QString& fileName) {
    return md5Hex(deviceId() + fileName);
}

QString engineBuildTimeText() {
    const QDateTime built =
        QDateTime::fromString(QString::fromLatin1(kEngineBuildTime), Qt::TextDate);
    return built.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString buildSystemReport() {
    const Upgrade* upgrade = Upgrade::instance();
    int logical = 0;
    int physical = 0;
    int percent = 0;
    UI::instance()->monitorInfo(&logical, &physical, &percent);
    QJsonObject o;
    o.insert(QStringLiteral("zov"), QStringLiteral("软件版本：%1 (Build:%2)")
                                        .arg(upgrade->versionName())
                                        .arg(quint32(upgrade->versionCode())));
    o.insert(QStringLiteral("engine"),
             QStringLiteral("引擎编译时间：%1（utc+8）").arg(engineBuildTimeText()));
    o.insert(QStringLiteral("sys"), QStringLiteral("操作系统：") + QSysInfo::prettyProductName());
    o.insert(QStringLiteral("cpu"), QStringLiteral("处理器：") +
                                        QSysInfo::currentCpuArchitecture() + QLatin1Char(' ') +
                                        system_info::processorName());
    o.insert(QStringLiteral("mem"), QStringLiteral("内存：") + system_info::memoryInfoText());
    o.insert(QStringLiteral("screen"),
             QStringLiteral("显示器：") + system_info::screensInfoText(system_info::screenSizes()));
    o.insert(QStringLiteral("scale"),
             QStringLiteral("缩放") + system_info::screenScaleInfoText(logical, physical, percent));
    o.insert(QStringLiteral("disk"), QStringLiteral("磁盘：") + system_info::disksInfoText());
    // QJsonObject holds its keys sorted, so the report order is not the insertion order.
    const QByteArray text = QJsonDocument(o).toJson(QJsonDocument::Indented);
    return QString::fromUtf8(text.constData());
}
