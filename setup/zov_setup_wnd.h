#pragma once

#include <QPoint>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QLockFile;
class QProgressBar;
class InstallThread;

// The one window of the installer (four pages: quick install, custom install,
// progress, success) and of the uninstaller (one page). Both test the lock
// the running program holds before they change anything, and hold it while
// they work.
class ZovSetupWnd : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Installer, Uninstaller };

    explicit ZovSetupWnd(Kind kind, QWidget* parent = nullptr);
    ~ZovSetupWnd() override;

    // The per-user install folder offered at start: $HOME/.local/opt/Korvanest/.
    static QString defaultInstallFolder();

    // Where the payload is read from (installer; default: this program's file).
    void setInstallerPath(const QString& path) { installerPath_ = path; }
    // The folder the uninstaller removes (default: this program's folder).
    void setOwnFolder(const QString& path) { ownFolder_ = path; }
    // How programs are started (tests record them); default a detached QProcess.
    using Starter = std::function<bool(const QString& program, const QStringList& arguments)>;
    void setProgramStarter(Starter starter) { starter_ = std::move(starter); }
    // Whether this process runs as root (tests); default: the effective user id.
    void setRunningAsRoot(bool root) { root_ = root; }

    void ShowPage(int n);
    int currentPage() const { return page_; }
    void BrowseInstallFolder();
    bool PreInstallCheck();
    void RunUninstall();
    // Removes a folder with everything in it as far as it can; links are
    // removed themselves, never followed.
    static void DeleteTree(const QString& path);

    // The command of the zov start: the install folder's zov and its arguments.
    QString zovProgram() const;

Q_SIGNALS:
    // The worker's reports have all been handled (done or failed).
    void installFinished(bool ok);

protected:
    // The whole window is its drag area (it has no title bar).
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void buildInstaller();
    void buildUninstaller();
    void onClick(const QString& name);
    void startInstall();
    void startZov(const QStringList& arguments);
    void showMessage(const QString& text);
    bool takeLock(const QString& busyText);
    void releaseLock();
    void onDone();
    void onFailed(int code, const QString& detail);

    Kind kind_;
    int page_ = 0;
    QList<QWidget*> pages_;
    QCheckBox* acceptCbx_ = nullptr;
    QCheckBox* acceptCbx2_ = nullptr;
    QCheckBox* createLnkCbx_ = nullptr;
    QCheckBox* deleteData_ = nullptr;
    QLineEdit* pathEdit_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QString installFolder_;
    QString installerPath_;
    QString ownFolder_;
    Starter starter_;
    bool root_ = false;
    std::unique_ptr<QLockFile> lock_;
    InstallThread* worker_ = nullptr;
    QPoint dragOffset_;
};
