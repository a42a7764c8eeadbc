/*
 * Runs self-update as a small state machine on one Upgrade object: Idle, Checking while the
 * service is asked for the newest version, Downloading while the installer is fetched.
 * checkUpgrade reads the local version record and sends its code; a newer reply runs the installed
 * offer dialog, which can start doUpgrade. The download's outcome is only recorded by
 * saveInstaller in launchInstaller_, installerPath_ and afterDialogNotice_, and
 * startSavedInstaller acts on it after the dialog returns. Progress only rises, and success and
 * failure both end it at 100.
 */
#include "online/upgrade.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include "online/installer_download.h"
#include "online/version_record.h"
#include "online/zov_api.h"
#include "ui/kit/ui.h"
#include "ui/kit/zov_message_box.h"

namespace {

// Function-local statics built on first use; the hook stays empty until setOfferDialog installs
// one.
std::function<void(Upgrade*)>& offerDialogRef() {
    static std::function<void(Upgrade*)> run;
    return run;
}

QString& programFolderRef() {
    static QString folder;
    return folder;
}

// The latest checkUpgrade argument: a user's request made while an automatic
// check is pending makes that check say when nothing newer exists.
bool s_userInitiated = false;

void tell(const QString& text, const QString& title) {
    ZovMessageBox box(text, title, false);
    box.exec();
}

}  // namespace

Upgrade::Upgrade(QObject* parent) : QObject(parent) {}

Upgrade* Upgrade::instance() {
    // Made on the first call without a parent and never deleted, so it lives for the rest of the
    // process.
    static Upgrade* s_instance = nullptr;
    if (!s_instance) {
        s_instance = new Upgrade(nullptr);
    }
    return s_instance;
}

void Upgrade::setOfferDialog(std::function<void(Upgrade*)> runDialog) {
    offerDialogRef() = std::move(runDialog);
}

void Upgrade::setProgramFolder(const QString& folder) {
    programFolderRef() = folder;
}

// A non-zero code returns at once, so the file is read only while the code is 0; setVersion with a
// non-zero code also stops further reads.
int Upgrade::readVersionRecord() {
    if (versionCode_ != 0)
        return versionCode_;
    const QString folder =
        programFolderRef().isEmpty() ? QCoreApplication::applicationDirPath() : programFolderRef();
    QFile file(QDir(folder).filePath(QStringLiteral("v.dat")));
    if (!file.open(QIODevice::ReadOnly))
        return versionCode_;
    // Reads at most kRecordSize bytes; decode decides whether that is enough.
    const QByteArray bytes = file.read(version_record::kRecordSize);
    file.close();
    version_record::Version v;
    switch (version_record::decode(bytes, &v)) {
        case version_record::Outcome::Valid:
            versionCode_ = v.code;
            versionName_ = v.name();
            break;
        case version_record::Outcome::BadCheck:
            qWarning().noquote() << "v.dat fails its check and is removed";
            versionCode_ = 0;
            versionName_.clear();
            // Only a record that fails its check is removed; later calls then find no file and
            // return 0.
            file.remove();
            break;
        default:
            break;  // missing or short: neither read nor deleted
    }
    return versionCode_;
}

void Upgrade::checkUpgrade(bool userInitiated) {
    s_userInitiated = userInitiated;
    // A call while Checking or Downloading ends here, after it has already replaced
    // s_userInitiated.
    if (state_ != Idle)
        return;
    state_ = Checking;
    readVersionRecord();
    ZovNetCallBack cb;
    cb.handleNetError = false;
    cb.callback = [this](bool ok, const QJsonObject& reply) { onCheckReply(ok, reply); };
    ZovApi::instanceFor(this)->getUpgrade(versionCode_, cb);
}

void Upgrade::takeReply(const QJsonObject& reply) {
    newVersionCode_ = version_record::offeredCode(reply.value(QStringLiteral("update_ver_code")));
    newVersionName_ = reply.value(QStringLiteral("update_ver_name")).toString();
    updateContent_ = reply.value(QStringLiteral("update_content")).toString();
    updateUrl_ = reply.value(QStringLiteral("update_url")).toString();
    forceUpdate_ = reply.value(QStringLiteral("update_force")).toBool(false);
    showIgnore_ = reply.value(QStringLiteral("update_show_ignore")).toBool(false);
    // Lower-cased so it compares with the lower-case hex toHex() produces in saveInstaller.
    updateSha256_ = reply.value(QStringLiteral("update_sha256")).toString().toLower();
}

void Upgrade::onCheckReply(bool ok, const QJsonObject& reply) {
    // Back to Idle first, so the dialog below can start doUpgrade, which returns early unless
    // Idle; a failed check ends silently.
    state_ = Idle;
    if (!ok)
        return;
    takeReply(reply);
    if (version_record::isNewer(versionCode_, newVersionCode_)) {
        Q_EMIT hasNewUpgrade();
        if (offerDialogRef()) {
            afterDialogNotice_.clear();
            // afterDialogNotice_ was cleared just above, so only what this round's download leaves
            // is shown after the dialog returns.
            offerDialogRef()(this);
            startSavedInstaller();
        }
    } else if (s_userInitiated) {
        tell(QStringLiteral("当前是最新版本，无需升级！"), QStringLiteral("提示"));
    }
}

// Never lowers: a late 40 after 100 still emits 100, and the value is emitted even when unchanged.
void Upgrade::raiseProgress(int percent) {
    if (percent > progress_)
        progress_ = percent;
    Q_EMIT upgradeProgressChanged(progress_);
}

void Upgrade::doUpgrade() {
    if (state_ != Idle)
        return;
    state_ = Downloading;
    launchInstaller_ = false;
    installerPath_.clear();
    // The bar restarts at 2 for each download; reports of 0 or 1 then leave it there.
    progress_ = 2;
    Q_EMIT upgradeProgressChanged(2);
    const QUrl url(updateUrl_);
    if (!installer_download::allowedSource(url)) {
        qWarning().noquote() << "update refused: the installer address is not https";
        // After the caller's turn: a forced update's dialog calls this while
        // it is being built, and must be running before it can be closed.
        QTimer::singleShot(0, this, [this] {
            failDownload(QStringLiteral("升级地址不安全（须为 https），升级失败！"));
        });
        return;
    }
    QNetworkReply* reply = ZovApi::instanceFor(this)->download(
        url, [this](bool ok, QNetworkReply* r) { onDownloaded(ok, r); });
    // percentOf caps at 99, so 512 of 1024 bytes shows 50 and the bar reaches 100 only in
    // onDownloaded or failDownload.
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        const int percent = installer_download::percentOf(received, total);
        if (percent >= 0)
            raiseProgress(percent);
    });
}

// Back to Idle so another attempt is allowed, the message is shown at once, and the bar is pushed
// to 100.
void Upgrade::failDownload(const QString& text) {
    state_ = Idle;
    tell(text, QStringLiteral("升级"));
    raiseProgress(100);
}

void Upgrade::onDownloaded(bool ok, QNetworkReply* reply) {
    if (!ok) {
        // The reply's QNetworkReply::NetworkError is shown as its number.
        failDownload(QStringLiteral("网络错误（error=%1），升级失败！").arg(int(reply->error())));
        return;
    }
    // The outcome of saving goes only into fields that startSavedInstaller reads after the dialog.
    saveInstaller(reply->readAll());
    raiseProgress(100);
}

void Upgrade::saveInstaller(const QByteArray& body) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        afterDialogNotice_ = QStringLiteral("无法写入下载文件夹，升级失败！");
        return;
    }
    // A new file only (never through an existing name or link), so the
    // Downloads folder keeps what it held.
    QFile out;
    // NewOnly fails when the name was taken between freeInstallerPath's choice and the open, so
    // the loop asks again, up to 1000 times.
    for (int tries = 0; tries < 1000; ++tries) {
        out.setFileName(installer_download::freeInstallerPath(folder, newVersionName_));
        if (out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
    }
    if (!out.isOpen()) {
        afterDialogNotice_ = QStringLiteral("无法写入下载文件夹，升级失败！");
        return;
    }
    const qint64 written = out.write(body);
    const bool flushed = out.flush();
    out.close();
    const QString path = QFileInfo(out.fileName()).absoluteFilePath();
    // The bytes written, the flush and the size on disk must all match the body; otherwise the
    // partial file is removed.
    if (written != body.size() || !flushed || QFileInfo(path).size() != body.size()) {
        QFile::remove(path);
        afterDialogNotice_ = QStringLiteral("升级文件保存失败！");
        return;
    }
    installerPath_ = path;
    if (updateSha256_.isEmpty()) {
        // Nothing to check it against: kept for the painter, never started.
        afterDialogNotice_ =
            QStringLiteral("新版本安装程序已下载到：\n%1\n请关闭本程序后运行它完成升级。")
                .arg(path);
        return;
    }
    const QByteArray digest = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
    if (QString::fromLatin1(digest) != updateSha256_) {
        qWarning().noquote() << "update refused: the installer does not match its SHA-256";
        QFile::remove(path);
        installerPath_.clear();
        afterDialogNotice_ = QStringLiteral("安装程序校验失败，已删除，升级失败！");
        return;
    }
    // Owner read and execute bits are added so startDetached can run the file directly.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ReadOwner);
    launchInstaller_ = true;
}

// Starts the verified installer detached, or shows the saved notice when there is one; either way
// the notice is cleared.
void Upgrade::startSavedInstaller() {
    if (launchInstaller_) {
        if (!QProcess::startDetached(installerPath_, QStringList()))
            tell(QStringLiteral("无法启动安装程序：\n%1").arg(installerPath_),
                 QStringLiteral("升级"));
    } else if (!afterDialogNotice_.isEmpty()) {
        tell(afterDialogNotice_, QStringLiteral("升级"));
    }
    afterDialogNotice_.clear();
}
