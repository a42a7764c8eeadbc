#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>

class QNetworkReply;

// Self-update: the running version from "v.dat", the check with the service,
// the download of the new installer into the Downloads folder and its start
// once the update dialog has closed.
//
// The installer is started only when it came over https (or from this
// machine), its written size is the size received, and its SHA-256 is the
// one the update record names ("update_sha256"). A record without a digest
// leaves the saved file for the painter to run; a file that does not match
// is removed and never started.
class Upgrade : public QObject {
    Q_OBJECT
public:
    enum State { Idle = 0, Checking = 1, Downloading = 2 };

    explicit Upgrade(QObject* parent = nullptr);

    static Upgrade* instance();

    // The update dialog (ui/dialogs installs it): run modally with the main
    // window as parent while the download goes on. Without one, an offered
    // update is only announced by hasNewUpgrade().
    static void setOfferDialog(std::function<void(Upgrade*)> runDialog);

    // Reads "v.dat" in the program folder once it is valid; a record that
    // fails its check is deleted. Returns the version code (0: none).
    int readVersionRecord();
    // The folder "v.dat" is read from (the program folder by default).
    static void setProgramFolder(const QString& folder);

    void checkUpgrade(bool userInitiated);

    QString versionName() const { return versionName_; }
    int versionCode() const { return versionCode_; }
    void setVersion(const QString& name, int code) {
        versionName_ = name;
        versionCode_ = code;
    }

    quint32 newVersionCode() const { return newVersionCode_; }
    QString newVersionName() const { return newVersionName_; }
    QString updateContent() const { return updateContent_; }
    bool forceUpdate() const { return forceUpdate_; }
    bool showIgnore() const { return showIgnore_; }
    QString updateUrl() const { return updateUrl_; }
    QString updateSha256() const { return updateSha256_; }
    bool launchInstaller() const { return launchInstaller_; }
    QString installerPath() const { return installerPath_; }
    int state() const { return state_; }
    int progress() const { return progress_; }

    // Raises the progress to `percent` when that is higher and announces it.
    void raiseProgress(int percent);

    // Reads the six reply fields (and the optional digest) into the object.
    void takeReply(const QJsonObject& reply);

public Q_SLOTS:
    void doUpgrade();

Q_SIGNALS:
    void hasNewUpgrade();
    void upgradeProgressChanged(int percent);

private:
    void onCheckReply(bool ok, const QJsonObject& reply);
    void onDownloaded(bool ok, QNetworkReply* reply);
    void saveInstaller(const QByteArray& body);
    void startSavedInstaller();
    void failDownload(const QString& text);

    QString versionName_;
    int versionCode_ = 0;
    quint32 newVersionCode_ = 0;
    QString newVersionName_;
    QString updateContent_;
    bool forceUpdate_ = false;
    bool showIgnore_ = true;
    QString updateUrl_;
    QString updateSha256_;
    bool launchInstaller_ = false;
    QString installerPath_;
    int state_ = Idle;
    int progress_ = 0;
    // What the painter is told once the dialog has closed, when the saved
    // installer is not started.
    QString afterDialogNotice_;
};
