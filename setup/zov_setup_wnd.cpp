/*
 * Runs one setup window that works either as the installer or as the uninstaller, chosen by Kind
 * in the constructor. The installer stacks four pages: quick install, custom install, progress and
 * success. Every button click reaches onClick by object name. PreInstallCheck takes the install
 * lock and resolves the folder, then startInstall hands extraction to an InstallThread whose
 * reports move the progress bar until onDone or onFailed joins it and releases the lock. The
 * uninstaller shows a single row. RunUninstall removes only the manifest's entries, and only when
 * the running uninstaller sits in the folder recorded in the registry; it then unregisters the
 * shell integration and can delete the user's data folder.
 */
#include "setup/zov_setup_wnd.h"

#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTextStream>
#include <QUrl>
#include <QVBoxLayout>

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/install_lock.h"
#include "foundation/setting_runtime.h"
#include "foundation/shell_registration.h"
#include "platform/registry.h"
#include "setup/payload.h"

namespace {

// The site the program's about box links to.
const char kSiteBase[] = "https://www.inkorbita.example";

// The selectors match the object names given to the widgets below. Renaming an object changes both
// its style and its routing in onClick.
const char kStyle[] = R"(
ZovSetupWnd { background: #FFFFFF; border: 1px solid #AAAAAA; }
QWidget { font-family: "Microsoft YaHei", "WenQuanYi Zen Hei", sans-serif; font-size: 14px; }
QPushButton#fastSetupBtn, QPushButton#openlumis {
    color: white; font-size: 16px; font-weight: bold; border: none; border-radius: 10px;
    background: #297BFF; }
QPushButton#setupBtn { color: white; font-weight: bold; border: none; border-radius: 6px;
    background: #297BFF; }
QPushButton#goPage0Btn, QPushButton#keepBtn, QPushButton#deleteBtn { color: #636365;
    font-weight: bold; border: none; border-radius: 6px; background: #EDEEF0; }
QPushButton#goPage1Btn { color: #999999; border: none; background: transparent; }
QPushButton#closebtn { color: #999999; border: none; background: transparent; font-size: 18px; }
QPushButton#selectPathBtn { border: none; background: white; }
QLabel#agreement, QCheckBox#deleteData { color: #999999; }
QLabel#pathLabel { color: #39393B; font-size: 16px; }
QWidget#pathRow { background: #EDEEF0; border-radius: 4px; }
QLineEdit#pathEdit { border: none; background: transparent; }
QProgressBar#setupprogress { background: #D2D4D6; border: none; border-radius: 2px; }
QProgressBar#setupprogress::chunk { background: #297BFF; border-radius: 2px; }
)";

// The object name is also the key that onClick dispatches on, so each name must stay unique within
// its window.
QPushButton* button(const QString& name, const QString& text, int w, int h) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setFixedSize(w, h);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// This loads from the resource that the constructor registers with Q_INIT_RESOURCE before any page
// is built. A new label is made on each call because a widget can sit in only one layout.
QLabel* logo() {
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("logo"));
    label->setPixmap(QPixmap(QStringLiteral(":/setup/logo.png"))
                         .scaled(235, 103, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    label->setFixedSize(235, 103);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// In the link template, %1 is the site base, %2 the page path and %3 the visible text. The label
// does not open links by itself, so linkActivated hands each URL to the desktop's default handler.
QLabel* agreementLine() {
    const QString link = QStringLiteral(
        "<a style=\"color:#297BFF;text-decoration:none\" "
        "href=\"%1%2\">%3</a>");
    const QString site = QString::fromLatin1(kSiteBase);
    auto* label = new QLabel(
        QStringLiteral("同意墨图岛的") +
        link.arg(site, QStringLiteral("/zov/agreement/#/service"), QStringLiteral("服务协议")) +
        QStringLiteral("和") +
        link.arg(site, QStringLiteral("/zov/agreement/#/privacy"), QStringLiteral("隐私政策")));
    label->setObjectName(QStringLiteral("agreement"));
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    QObject::connect(label, &QLabel::linkActivated,
                     [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });
    return label;
}

// In the installer a check box is a QAbstractButton, so its clicks are also routed through onClick
// by this name.
QCheckBox* checkBox(const QString& name, const QString& text, bool checked) {
    auto* box = new QCheckBox(text);
    box->setObjectName(name);
    box->setChecked(checked);
    box->setCursor(Qt::PointingHandCursor);
    return box;
}

// lstat does not follow links, so a link pointing at a folder returns false, as does a missing
// path.
bool isRealFolder(const QString& path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Q_INIT_RESOURCE must come before buildInstaller or buildUninstaller, because logo() reads the
// logo from that resource. root_ holds whether the effective user is root, and startZov reads it.
// ownFolder_ is the running executable's folder, which RunUninstall checks.
ZovSetupWnd::ZovSetupWnd(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
    // A frameless window has no title bar, so the mouse handlers below let the user drag the
    // window.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_StyledBackground);
    setFixedSize(600, 400);
    setStyleSheet(QString::fromLatin1(kStyle));
    Q_INIT_RESOURCE(setup);
    root_ = ::geteuid() == 0;
    installerPath_ = QCoreApplication::applicationFilePath();
    ownFolder_ = QCoreApplication::applicationDirPath();
    if (kind_ == Kind::Installer) {
        setWindowTitle(QStringLiteral("墨图岛安装程序"));
        buildInstaller();
    } else {
        setWindowTitle(QStringLiteral("墨图岛卸载程序"));
        buildUninstaller();
    }
}

ZovSetupWnd::~ZovSetupWnd() {
    // Only a worker that is still running needs stopping. After onDone or onFailed, the thread has
    // already been joined.
    if (worker_ && worker_->isRunning()) {
        // Closing the window ends the installation: what was written stays.
        disconnect(worker_, nullptr, this, nullptr);
        // This only requests interruption. wait() below then blocks until run() returns.
        worker_->requestInterruption();
        // A worker blocked in a blocking-queued report waits on that posted call. Dropping the
        // window's pending calls lets the worker go on, so that wait() can return instead of
        // hanging.
        QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
        worker_->wait();
    }
}

void ZovSetupWnd::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The offset is from the window corner to the cursor. For example, a press at global
        // (300,200) with the window at (100,50) stores (200,150).
        dragOffset_ = event->globalPos() - frameGeometry().topLeft();
    }
    QWidget::mousePressEvent(event);
}

void ZovSetupWnd::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        // This keeps that offset. With the cursor at (400,260), the window moves to (200,110).
        move(event->globalPos() - dragOffset_);
    }
    QWidget::mouseMoveEvent(event);
}

// The trailing "/" makes CreateDirectoryChain create the last folder as well.
QString ZovSetupWnd::defaultInstallFolder() {
    return QDir::homePath() + QStringLiteral("/.local/opt/Korvanest/");
}

void ZovSetupWnd::buildInstaller() {
    auto* closeBtn = button(QStringLiteral("closebtn"), QStringLiteral("×"), 24, 24);
    // All four pages share this host's full-window geometry. ShowPage makes only one of them
    // visible.
    auto* stackHost = new QWidget(this);
    stackHost->setGeometry(0, 0, 600, 400);
    closeBtn->setParent(this);
    closeBtn->move(570, 6);

    // page0: quick install
    auto* page0 = new QWidget(stackHost);
    {
        auto* column = new QVBoxLayout(page0);
        column->setContentsMargins(40, 60, 40, 30);
        column->addWidget(logo(), 0, Qt::AlignHCenter);
        column->addSpacing(30);
        column->addWidget(
            button(QStringLiteral("fastSetupBtn"), QStringLiteral("快速安装"), 189, 40), 0,
            Qt::AlignHCenter);
        column->addStretch();
        auto* row = new QHBoxLayout;
        // The box has no text of its own; the agreement label beside it carries the wording.
        acceptCbx_ = checkBox(QStringLiteral("acceptCbx"), QString(), false);
        row->addWidget(acceptCbx_);
        row->addWidget(agreementLine());
        row->addStretch();
        row->addWidget(
            button(QStringLiteral("goPage1Btn"), QStringLiteral("自定义安装 >"), 100, 24));
        column->addLayout(row);
    }
    // page1: custom install
    auto* page1 = new QWidget(stackHost);
    {
        auto* column = new QVBoxLayout(page1);
        column->setContentsMargins(40, 40, 40, 30);
        column->addWidget(logo(), 0, Qt::AlignHCenter);
        column->addSpacing(10);
        auto* label = new QLabel(QStringLiteral("安装位置"));
        label->setObjectName(QStringLiteral("pathLabel"));
        column->addWidget(label);
        auto* pathRow = new QWidget;
        pathRow->setObjectName(QStringLiteral("pathRow"));
        pathRow->setFixedHeight(32);
        auto* rowLayout = new QHBoxLayout(pathRow);
        rowLayout->setContentsMargins(6, 1, 1, 1);
        // Quick install reads this same field, so it installs into whatever the field holds, which
        // is the default unless the custom page changed it.
        pathEdit_ = new QLineEdit(defaultInstallFolder());
        pathEdit_->setObjectName(QStringLiteral("pathEdit"));
        rowLayout->addWidget(pathEdit_);
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::VLine);
        divider->setFixedWidth(1);
        rowLayout->addWidget(divider);
        rowLayout->addWidget(
            button(QStringLiteral("selectPathBtn"), QStringLiteral("浏览"), 80, 30));
        column->addWidget(pathRow);
        // Only onDone reads this box, to choose the arguments for the first start.
        createLnkCbx_ =
            checkBox(QStringLiteral("createLnkCbx"), QStringLiteral("创建桌面快捷方式"), true);
        column->addWidget(createLnkCbx_);
        auto* agreeRow = new QHBoxLayout;
        acceptCbx2_ = checkBox(QStringLiteral("acceptCbx2"), QString(), false);
        agreeRow->addWidget(acceptCbx2_);
        agreeRow->addWidget(agreementLine());
        agreeRow->addStretch();
        column->addLayout(agreeRow);
        column->addStretch();
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(button(QStringLiteral("goPage0Btn"), QStringLiteral("返回"), 80, 32));
        buttons->addWidget(button(QStringLiteral("setupBtn"), QStringLiteral("立即安装"), 120, 32));
        column->addLayout(buttons);
    }
    // page2: progress
    auto* page2 = new QWidget(stackHost);
    {
        auto* column = new QVBoxLayout(page2);
        column->setContentsMargins(40, 80, 40, 80);
        column->addWidget(logo(), 0, Qt::AlignHCenter);
        column->addStretch();
        progress_ = new QProgressBar;
        progress_->setObjectName(QStringLiteral("setupprogress"));
        progress_->setFixedHeight(5);
        progress_->setTextVisible(false);
        // This range is a placeholder until rangeChanged arrives. An archive without entries sends
        // none, so the bar stays at 0 of 100.
        progress_->setRange(0, 100);
        progress_->setValue(0);
        column->addWidget(progress_);
        column->addStretch();
    }
    // page3: success
    auto* page3 = new QWidget(stackHost);
    {
        auto* column = new QVBoxLayout(page3);
        column->setContentsMargins(40, 100, 40, 80);
        auto* suc = new QLabel(QStringLiteral("✔ 安装成功"));
        suc->setObjectName(QStringLiteral("suc"));
        suc->setFixedSize(216, 48);
        suc->setAlignment(Qt::AlignCenter);
        suc->setStyleSheet(QStringLiteral("color:#297BFF;font-size:24px;font-weight:bold;"));
        column->addWidget(suc, 0, Qt::AlignHCenter);
        column->addSpacing(40);
        column->addWidget(button(QStringLiteral("openlumis"), QStringLiteral("立即体验"), 189, 40),
                          0, Qt::AlignHCenter);
        column->addStretch();
    }
    // The order here gives the indices that ShowPage and onClick use.
    pages_ = {page0, page1, page2, page3};
    for (int i = 0; i < pages_.size(); ++i) {
        pages_[i]->setObjectName(QStringLiteral("page%1").arg(i));
        pages_[i]->setGeometry(0, 0, 600, 400);
    }
    // This keeps the close button above the page host, which covers the whole window.
    closeBtn->raise();

    // This runs after every page is built, so all buttons already belong to the window. Check
    // boxes are included, which is how the agreement boxes reach onClick. The lambda reads the
    // object name at click time.
    const QList<QAbstractButton*> buttons = findChildren<QAbstractButton*>();
    for (QAbstractButton* b : buttons) {
        connect(b, &QAbstractButton::clicked, this, [this, b] { onClick(b->objectName()); });
    }
    ShowPage(0);
}

// The layout sits directly on the window. pages_ stays empty, so ShowPage has no pages to switch
// here.
void ZovSetupWnd::buildUninstaller() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 40, 20, 20);
    column->addWidget(logo(), 0, Qt::AlignHCenter);
    column->addStretch();
    auto* row = new QHBoxLayout;
    deleteData_ = checkBox(QStringLiteral("deleteData"),
                           QStringLiteral("删除用户配置文件（自定义画笔等）"), false);
    deleteData_->setFixedWidth(300);
    row->addWidget(deleteData_);
    row->addStretch();
    row->addWidget(button(QStringLiteral("keepBtn"), QStringLiteral("取消"), 80, 32));
    row->addSpacing(12);
    row->addWidget(button(QStringLiteral("deleteBtn"), QStringLiteral("卸载"), 80, 32));
    column->addLayout(row);
    // Only push buttons are connected. deleteData_ is not routed, and RunUninstall reads its state
    // directly.
    const QList<QPushButton*> buttons = findChildren<QPushButton*>();
    for (QPushButton* b : buttons) {
        connect(b, &QAbstractButton::clicked, this, [this, b] { onClick(b->objectName()); });
    }
}

// Any n outside 0 .. pages_.size() - 1 hides every page.
void ZovSetupWnd::ShowPage(int n) {
    page_ = n;
    for (int i = 0; i < pages_.size(); ++i) {
        pages_[i]->setVisible(i == n);
    }
}

void ZovSetupWnd::onClick(const QString& name) {
    if (name == QLatin1String("closebtn") || name == QLatin1String("keepBtn")) {
        close();
    } else if (name == QLatin1String("goPage1Btn")) {
        ShowPage(1);
    } else if (name == QLatin1String("goPage0Btn")) {
        ShowPage(0);
    } else if (name == QLatin1String("selectPathBtn")) {
        BrowseInstallFolder();
    } else if (name == QLatin1String("fastSetupBtn") || name == QLatin1String("setupBtn")) {
        // worker_ is never cleared, so a window starts at most one installation, and a second
        // click does nothing.
        if (!worker_ && PreInstallCheck()) {
            startInstall();
        }
    } else if (name == QLatin1String("acceptCbx")) {
        // This keeps the two agreement boxes in step, because PreInstallCheck reads only
        // acceptCbx_. The blocker silences the mirrored box's own signals while it is set.
        QSignalBlocker block(acceptCbx2_);
        acceptCbx2_->setChecked(acceptCbx_->isChecked());
    } else if (name == QLatin1String("acceptCbx2")) {
        QSignalBlocker block(acceptCbx_);
        acceptCbx_->setChecked(acceptCbx2_->isChecked());
    } else if (name == QLatin1String("openlumis")) {
        // Under root, startZov starts nothing, yet the window still closes.
        startZov({});
        close();
    } else if (name == QLatin1String("deleteBtn")) {
        RunUninstall();
    }
}

void ZovSetupWnd::BrowseInstallFolder() {
    const QString picked =
        QFileDialog::getExistingDirectory(this, QStringLiteral("请选择安装目录："));
    if (picked.isEmpty()) {
        return;
    }
    QString folder = picked;
    // Separators are trimmed first so that the join below never doubles them. For example, a
    // picked "/opt/" becomes "/opt" plus the fixed subfolder with a trailing "/".
    while (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))) {
        folder.chop(1);
    }
    pathEdit_->setText(folder + QStringLiteral("/Korvanest/"));
}

void ZovSetupWnd::showMessage(const QString& text) {
    // exec() keeps the caller waiting until the box is dismissed.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("提示"), text, QMessageBox::Ok, this);
    box.exec();
}

bool ZovSetupWnd::takeLock(const QString& busyText) {
    const QString path = installLockPath();
    if (path.isEmpty()) {
        return true;  // no place for the lock: work without it
    }
    // lock_ owns the lock file, and the lock is held for as long as lock_ exists.
    lock_ = std::make_unique<QLockFile>(path);
    // Only a dead holder makes the lock stale, never its age.
    lock_->setStaleLockTime(0);
    // A timeout of 0 tries once and does not wait.
    if (lock_->tryLock(0)) {
        return true;
    }
    // Only LockFailedError means another process holds the lock. Other failures, such as a lock
    // folder that cannot be written, let the work go on without a lock.
    const bool held = lock_->error() == QLockFile::LockFailedError;
    // Clearing lock_ here makes a later releaseLock a no-op.
    lock_.reset();
    if (held) {
        showMessage(busyText);
        return false;
    }
    return true;
}

void ZovSetupWnd::releaseLock() {
    // Destroying the QLockFile unlocks it when it is held.
    lock_.reset();
}

bool ZovSetupWnd::PreInstallCheck() {
    if (!acceptCbx_->isChecked()) {
        showMessage(QStringLiteral("请阅读服务协议和隐私政策并同意！"));
        return false;
    }
    // The lock is taken before the folder is created or checked. The failure path below releases
    // it again, and on success it is held until onDone or onFailed.
    if (!takeLock(QStringLiteral("请关闭当前墨图岛再安装！"))) {
        return false;
    }
    QString text = pathEdit_->text().trimmed();
    if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/"))) {
        // For example, "~/apps" becomes the home path followed by "/apps".
        text = QDir::homePath() + text.mid(1);
    }
    if (QDir::isAbsolutePath(text)) {
        // Folders are created only up to the last "/". A typed "/opt/x" creates /opt but not
        // /opt/x, so the check below then fails unless /opt/x already exists.
        CreateDirectoryChain(text);
    }
    if (!QDir::isAbsolutePath(text) || !QFileInfo(text).isDir()) {
        releaseLock();
        showMessage(QStringLiteral("安装目录不存在，无法安装！"));
        return false;
    }
    // The folder is kept as typed after the expansion and may end with "/".
    installFolder_ = text;
    return true;
}

QString ZovSetupWnd::zovProgram() const {
    // cleanPath removes the doubled separator. For example, "/home/u/app/" becomes
    // "/home/u/app/zov".
    return QDir::cleanPath(installFolder_ + QStringLiteral("/zov"));
}

void ZovSetupWnd::startInstall() {
    ShowPage(2);
    // The window is the worker's parent, and the destructor stops a worker that is still running.
    worker_ = new InstallThread(installerPath_, installFolder_, this);
    // Blocking: the worker waits until the window has shown each report.
    connect(
        worker_, &InstallThread::rangeChanged, this,
        [this](int minimum, int maximum) { progress_->setRange(minimum, maximum); },
        Qt::BlockingQueuedConnection);
    connect(
        worker_, &InstallThread::stepped, this,
        [this](int value) {
            // Out-of-range values are clamped. With a range of 0 .. 10, a value of 12 shows as 10.
            progress_->setValue(qBound(progress_->minimum(), value, progress_->maximum()));
        },
        Qt::BlockingQueuedConnection);
    // The final reports are queued without blocking, so the worker can run to its end while the
    // window handles them.
    connect(worker_, &InstallThread::done, this, &ZovSetupWnd::onDone, Qt::QueuedConnection);
    connect(worker_, &InstallThread::failed, this, &ZovSetupWnd::onFailed, Qt::QueuedConnection);
    worker_->start();
}

void ZovSetupWnd::onDone() {
    // Joining the thread before releasing the lock means a new run cannot take the lock while this
    // thread still exists.
    worker_->wait();
    releaseLock();
    ShowPage(3);
    // A second argument, "2", is passed only when the shortcut box is unchecked. The started
    // program decides what the arguments mean.
    startZov(createLnkCbx_->isChecked()
                 ? QStringList{QStringLiteral("setup")}
                 : QStringList{QStringLiteral("setup"), QStringLiteral("2")});
    // installFinished carries the outcome to whoever connected to the window.
    Q_EMIT installFinished(true);
}

void ZovSetupWnd::onFailed(int code, const QString& detail) {
    // The worker is joined before the lock goes, the same as in onDone.
    worker_->wait();
    releaseLock();
    qWarning().noquote() << "setup:" << detail << "error" << code;
    Q_EMIT installFinished(false);
    showMessage(QStringLiteral("安装过程遇到错误(error=%1)。可能是被杀毒软件误拦！\n"
                               "请尝试在杀毒软件弹窗中信任本程序或添加到白名单！\n"
                               "如果您未安装杀毒软件，请尝试暂时关闭windows defender，"
                               "等安装完成后再打开！")
                    .arg(code));
}

void ZovSetupWnd::startZov(const QStringList& arguments) {
    if (root_) {
        // The painting program and its registration belong to a user's
        // session; an installer run by root does not start them as root.
        qWarning().noquote() << "setup: not starting" << zovProgram() << "as root";
        return;
    }
    // When a starter_ function is set, it receives the program and its arguments, and no process
    // is started here.
    if (starter_) {
        starter_(zovProgram(), arguments);
    } else {
        // The detached process outlives this window and starts in the install folder. Whether the
        // start succeeded is not checked.
        QProcess::startDetached(zovProgram(), arguments, installFolder_);
    }
}

// Any path that cannot be read with lstat is ignored. Because lstat does not follow links, a link,
// even one to a folder, is only unlinked and its target is left alone.
void ZovSetupWnd::DeleteTree(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0) {
        return;
    }
    if (!S_ISDIR(st.st_mode)) {
        ::unlink(native.constData());
        return;
    }
    // A read-only folder is emptied like any other.
    ::chmod(native.constData(), st.st_mode | S_IRWXU);
    const QStringList names =
        QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        DeleteTree(path + QLatin1Char('/') + name);
    }
    ::rmdir(native.constData());
}

void ZovSetupWnd::RunUninstall() {
    if (!takeLock(QStringLiteral("请关闭当前墨图岛程序再卸载！"))) {
        return;
    }
    // canonicalFilePath resolves links and is empty for a missing folder, so both paths are
    // compared as real locations.
    const QString own = QFileInfo(ownFolder_).canonicalFilePath();
    Registry registry;
    // The value "Path" under this key is the recorded install folder.
    const QString recorded =
        registry
            .stringValue(Registry::LocalMachine, QStringLiteral("SOFTWARE\\Korvanest"),
                         QStringLiteral("Path"))
            .trimmed();
    const QString recordedCanonical =
        recorded.isEmpty() ? QString() : QFileInfo(recorded).canonicalFilePath();
    // Only the recorded install folder itself, holding the list of what was
    // installed, is removed: a copied uninstaller or a damaged record removes
    // nothing.
    QFile manifest(own + QLatin1Char('/') + QString::fromLatin1(kInstallManifestName));
    if (own.isEmpty() || recordedCanonical != own || !isRealFolder(own) ||
        !manifest.open(QIODevice::ReadOnly)) {
        releaseLock();
        showMessage(
            QStringLiteral("检测到当前墨图岛目录损坏，无法正常卸载！"
                           "您可以尝试直接删除墨图岛安装目录！"));
        return;
    }
    QStringList files;
    QStringList folders;
    QTextStream lines(&manifest);
    // The manifest is read as UTF-8 text, one entry name a line.
    lines.setCodec("UTF-8");
    while (!lines.atEnd()) {
        const QString name = lines.readLine();
        // Lines that refusedEntryName rejects are skipped, including empty, absolute and ".."
        // names, so removal never leaves the install folder.
        if (!refusedEntryName(name).isEmpty()) {
            continue;
        }
        (name.endsWith(QLatin1Char('/')) ? folders : files) << name;
    }
    manifest.close();

    // Every component except the last must be a real folder, not a link. For "a/b/c.txt", it
    // checks own/a and then own/a/b.
    auto insideIsReal = [&own](const QString& name) {
        // Every folder on the way must be a folder, not a link to elsewhere.
        const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        QString path = own;
        for (int i = 0; i + 1 < parts.size(); ++i) {
            path += QLatin1Char('/') + parts.at(i);
            if (!isRealFolder(path)) {
                return false;
            }
        }
        return true;
    };
    // Files are removed in reverse archive order, and the manifest, listed as the archive's last
    // entry, is among them.
    for (auto it = files.crbegin(); it != files.crend(); ++it) {
        if (insideIsReal(*it)) {
            // unlink removes a link itself, never its target.
            ::unlink(QFile::encodeName(own + QLatin1Char('/') + *it).constData());
        }
    }
    // Folders go in reverse order, so that a folder listed after its parent is emptied and removed
    // before that parent.
    for (auto it = folders.crbegin(); it != folders.crend(); ++it) {
        QString name = *it;
        // This drops the trailing "/". For example, "a/b/" becomes "a/b", whose own path must also
        // be a real folder.
        name.chop(1);
        const QString path = own + QLatin1Char('/') + name;
        if (insideIsReal(name) && isRealFolder(path)) {
            ::rmdir(QFile::encodeName(path).constData());  // only when empty
        }
    }
    // Whatever the user put into the folder stays, and with it the folder.
    ::rmdir(QFile::encodeName(own).constData());

    // The shell registration is removed even when some files stayed behind.
    unregisterShell(registry);
    if (deleteData_->isChecked()) {
        // The user's data folder is deleted only when the box was ticked.
        DeleteTree(setting::RunTime::computeDataDir());
    }
    // The lock is released before the window closes and the application ends.
    releaseLock();
    close();
}
