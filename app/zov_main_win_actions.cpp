// The main window's reactions: paths from the command line, a later start
// and drops; the first show; closing and exiting; undo and redo; replay,
// publish and the network-error box.

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QJsonObject>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "app/zov_main_win.h"

#include "app/ui_import_img_dialog.h"
#include "app/ui_user_menu.h"
#include "app/zov_application.h"
#include "app/zov_work_area.h"
#include "engine/api/engine_runtime.h"
#include "engine/api/work/engine_work.h"
#include "foundation/setting.h"
#include "foundation/shell_registration.h"
#include "online/crash_mgr.h"
#include "online/upgrade.h"
#include "online/zov_api.h"
#include "ui/dialogs/publish/zov_publish_dialog.h"
#include "ui/kit/zov_message_box.h"
#include "ui/panels/replay/zov_play_win.h"

namespace {

// The replay window plays the replay work and deletes it when it closes.
void defaultReplayWindow(EngineWork* work) {
    auto* window = new ZovPlayWin(work);
    window->show();
}

ZovMainWin::ReplayWindowFactory s_replayFactory = &defaultReplayWindow;

void notice(const QString& text, const QString& title) {
    ZovMessageBox box(text, title, false);
    box.exec();
}

}  // namespace

void ZovMainWin::setReplayWindowFactory(ReplayWindowFactory factory) {
    s_replayFactory = factory ? factory : &defaultReplayWindow;
}

void ZovMainWin::openPath(const QString& path) {
    const QString lower = path.toLower();
    ZovWorkArea* area = ZovWorkArea::instance();
    if (lower.endsWith(QLatin1String(".bru"))) {
        Q_EMIT Setting::instance()->runTime.openBruFile(path);
    } else if (lower.endsWith(QLatin1String(".zov"))) {
        area->openFile(path);
    } else if (lower.endsWith(QLatin1String(".png")) || lower.endsWith(QLatin1String(".jpg")) ||
               lower.endsWith(QLatin1String(".jpeg"))) {
        if (area->currentWork()) {
            area->importImage(path);
        } else {
            area->newDraftFromImage(path);
        }
    }
}

void ZovMainWin::openForwardedPath(const QString& path) {
    forwardedPaths_ << path;
    if (!forwardedTimer_) {
        forwardedTimer_ = new QTimer(this);
        forwardedTimer_->setSingleShot(true);
        connect(forwardedTimer_, &QTimer::timeout, this, &ZovMainWin::openForwardedPaths);
    }
    if (!forwardedTimer_->isActive()) {
        forwardedTimer_->start(0);
    }
}

void ZovMainWin::openForwardedPaths() {
    // Looked at again while a dialog is up: nothing tells when the last
    // modal dialog of a chain (question, file dialog, busy box) is gone.
    constexpr int kRetryMs = 100;
    while (!forwardedPaths_.isEmpty()) {
        if (openingForwarded_ || QApplication::activeModalWidget()) {
            forwardedTimer_->start(kRetryMs);
            return;
        }
        const QString path = forwardedPaths_.takeFirst();
        openingForwarded_ = true;
        openPath(path);
        openingForwarded_ = false;
    }
}

void ZovMainWin::showEvent(QShowEvent* event) {
    FramelessWidget::showEvent(event);
    if (firstShowDone_) {
        return;
    }
    firstShowDone_ = true;
    // The update question and the dump upload start network work the first
    // frame does not need (the network manager's first request loads its
    // plug-ins): they come after that frame.
    ZovApplication::afterFirstFrame(this, [] {
        Upgrade::instance()->checkUpgrade(false);
        CrashMgr::uploadDmpsInThread();
    });
    // With a service, a stored sign-in is refreshed in the background and
    // without one the sign-in dialog comes up. Without a service nothing asks.
    if (!ZovApi::serviceBase().isEmpty()) {
        userMenu_->askLoginIfNot();
    }
    // The recovery offer and the command-line document never wait for a
    // sign-in: an unsaved draft must be reachable offline and when the
    // service cannot be reached.
    QTimer::singleShot(50, this, &ZovMainWin::doSthAfterShow);
}

void ZovMainWin::doSthAfterShow() {
    setting::RunTime& runTime = Setting::instance()->runTime;
    const bool recovered = ZovWorkArea::instance()->checkRecover(this);
    const QString path = runTime.openPath;
    runTime.openPath.clear();
    if (path.isEmpty()) {
        return;
    }
    if (path.toLower().endsWith(QLatin1String(".bru"))) {
        Q_EMIT runTime.openBruFile(path);
    } else if (!recovered) {
        openPath(path);
    }
}

void ZovMainWin::onUploadDmp(QString local, QString oss, QString md5) {
    ZovNetCallBack cb;
    cb.handleNetError = false;
    cb.callback = [local](bool ok, const QJsonObject& reply) {
        if (ok && reply.value(QStringLiteral("status")).toInt() == 1) {
            markDumpUploaded(local);
        }
    };
    ZovApi::instanceFor(this)->uploadCrashLog(oss, md5, buildSystemReport(), cb);
}

void ZovMainWin::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void ZovMainWin::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    const QString path = urls.first().toLocalFile();
    if (path.isEmpty() || path.toLower().endsWith(QLatin1String(".bru"))) {
        return;
    }
    // The drop's own event loop is left before any dialog opens.
    QTimer::singleShot(0, this, [this, path] { openPath(path); });
}

void ZovMainWin::onExitApp() {
    ZovWorkArea* area = ZovWorkArea::instance();
    area->closeCurrent();
    if (area->currentTab()) {
        return;
    }
    exiting_ = true;
    QApplication::closeAllWindows();
}

void ZovMainWin::closeEvent(QCloseEvent* event) {
    if (!exiting_) {
        // A close from the window manager asks the same save question as the
        // close button and is dropped when the user cancels.
        ZovWorkArea* area = ZovWorkArea::instance();
        area->closeCurrent();
        if (area->currentTab()) {
            event->ignore();
            return;
        }
        exiting_ = true;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != this && w->isVisible() && w->windowTitle() == QStringLiteral("过程回放")) {
            w->close();
        }
    }
    event->accept();
}

void ZovMainWin::goback() {
    if (EngineWork* work = ZovWorkArea::instance()->currentWork()) {
        work->undo();
    }
}

void ZovMainWin::goahead() {
    if (EngineWork* work = ZovWorkArea::instance()->currentWork()) {
        work->redo();
    }
}

void ZovMainWin::onPlayback() {
    EngineWork* work = ZovWorkArea::instance()->currentWork();
    if (!work) {
        notice(QStringLiteral("当前没有打开的作品文件！"), QStringLiteral("过程回放"));
        return;
    }
    if (work->filePath().isEmpty()) {
        notice(QStringLiteral("请先保存草稿后再观看回放"), QStringLiteral("提示"));
        return;
    }
    QString error;
    EngineWork* replay = EngineRuntime::instance()->openWorkFile(work->filePath(), &error, true);
    if (!replay) {
        notice(QStringLiteral("打开回放失败！"), QStringLiteral("提示"));
        return;
    }
    s_replayFactory(replay);
}

void ZovMainWin::onPublish() {
    ZovWorkArea* area = ZovWorkArea::instance();
    EngineWork* work = area->currentWork();
    if (!work) {
        notice(QStringLiteral("当前没有打开的作品文件！"), QStringLiteral("发布"));
        return;
    }
    if (ZovApi::serviceBase().isEmpty()) {
        notice(ZovApi::noServiceText(), QStringLiteral("发布"));
        return;
    }
    Setting* settings = Setting::instance();
    if (settings->user.token.isEmpty()) {
        ZovMessageBox ask(QStringLiteral("您还未登录，不能发布作品"), QStringLiteral("发布"), true);
        ask.setOkText(QStringLiteral("去登录"));
        if (ask.exec() == QDialog::Accepted && userMenu_)
            userMenu_->askLoginIfNot();
        return;
    }
    if (!settings->user.isPhoneSeted) {
        notice(
            QStringLiteral("您的账号尚未绑定手机号。按照国家政策要求，请您到墨图岛APP内进行手机号 "
                           "绑定，绑定后才能进行内容发布。"),
            QStringLiteral("发布"));
        return;
    }
    if (settings->team.inTeamMode) {
        ZovPublishDialog dialog(nullptr);
        dialog.exec();
        return;
    }
    const int pictures = work->picCount();
    if (pictures > importImageLimit()) {
        UIImportImgDialog refusal;
        refusal.execAsPublishWarning(pictures);
        return;
    }
    if (area->isCurrentWorkNew()) {
        ZovMessageBox ask(QStringLiteral("请先保存草稿再发布！"), QStringLiteral("发布"), true);
        if (ask.exec() != QDialog::Accepted)
            return;
    }
    area->saveCurrent();
    // The save dialog may have been cancelled, or the work closed meanwhile.
    if (!area->currentWork() || area->isCurrentWorkNew())
        return;
    ZovPublishDialog dialog(nullptr);
    dialog.exec();
}

void ZovMainWin::onGlobalNetError() {
    if (netErrorShown_) {
        return;
    }
    netErrorShown_ = true;
    notice(QStringLiteral("网络请求错误！请检查网络是否链接！"), QStringLiteral("提示"));
    netErrorShown_ = false;
}
