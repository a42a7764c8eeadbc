#include "app/zov_work_area.h"

#include <QJsonObject>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWebSocket>

#include "app/zov_main_win.h"
#include "app/zov_start_page.h"
#include "app/zov_tab.h"
#include "app/zov_tabbar.h"
#include "app/zov_work_book.h"
#include "engine/api/engine_runtime.h"
#include "engine/api/work/engine_work.h"
#include "engine/history/engine_draft.h"
#include "foundation/setting.h"
#include "online/zov_api.h"
#include "team/ui_team_tim.h"
#include "ui/dialogs/cloud/cloud_drafts_dialog.h"
#include "ui/dialogs/team/team_dialog.h"
#include "ui/dialogs/team/team_rooms_dialog.h"
#include "ui/dialogs/ui_image_dialog.h"
#include "ui/kit/file_chooser.h"
#include "ui/kit/frameless_widget.h"
#include "ui/kit/ui.h"
#include "ui/kit/waiting_dialog.h"
#include "ui/kit/zov_message_box.h"
#include "ui/toolbars/tools.h"

namespace {

void notice(const QString& text, const QString& title) {
    ZovMessageBox box(text, title, false);
    box.exec();
}

}  // namespace

ZovWorkArea::ZovWorkArea(QWidget* parent) : CustomWidget(parent) {
    UI::instance();
    QVBoxLayout* layout = UI::createVLayoutUniform(0, 1, this);
    tabBar_ = new ZovTabbar(this);
    tabBar_->hide();
    pageStack_ = new QStackedWidget(this);
    layout->addWidget(tabBar_, 0);
    layout->addWidget(pageStack_, 1);
    setAttribute(Qt::WA_MouseTracking, true);
    pageStack_->setAttribute(Qt::WA_MouseTracking, true);
    startPage_ = new ZovStartPage(this);
    pageStack_->addWidget(startPage_);
    connect(startPage_, &ZovStartPage::openRequested, this, &ZovWorkArea::open);
    connect(startPage_, &ZovStartPage::openFileRequested, this, &ZovWorkArea::openFile);
    connect(startPage_, &ZovStartPage::recoverDraftRequested, this, &ZovWorkArea::recoverDraft);
    connect(startPage_, &ZovStartPage::teamRequested, this, &ZovWorkArea::openTeamRooms);
    connect(startPage_, &ZovStartPage::cloudRequested, this, [this] {
        if (ZovApi::serviceBase().isEmpty()) {
            needsConnection(QStringLiteral("云草稿"));
            return;
        }
        CloudDraftsDialog dialog(nullptr);
        dialog.exec();
    });
    WorkHost::install(this);

    connect(tabBar_, &ZovTabbar::tabActived, this, &ZovWorkArea::onTabActived);
    connect(tabBar_, &ZovTabbar::tabClosed, this, &ZovWorkArea::onTabClosed);
    setting::Team* team = &Setting::instance()->team;
    connect(team, &setting::Team::enterTeamMode, this, &ZovWorkArea::onEnterTeamMode);
    connect(team, &setting::Team::prepareExitRoom, this, &ZovWorkArea::onPrepareExitRoom);
    // A dropped room socket asks the painter with the room dialogs' page.
    ZovWorkBook::setDisconnectPrompt([] {
        TeamDialog page(nullptr);
        return page.buildDisconnectedPage();
    });
    // The room's chat runs over the same service: a chat failure that came
    // with the room's connection going away is the disconnection page's to
    // tell, not a second box.
    UITeamTim::setErrorGate([this](QObject* context, std::function<void()> show) {
        if (ZovWorkBook* book = roomBook()) {
            book->whenRoomAnswers(context, std::move(show));
        } else if (Setting::instance()->team.inTeamMode) {
            show();
        }
    });
}

ZovWorkBook* ZovWorkArea::roomBook() const {
    for (int i = 0; i < pageStack_->count(); ++i) {
        auto* book = qobject_cast<ZovWorkBook*>(pageStack_->widget(i));
        if (book && book->isTeam()) {
            return book;
        }
    }
    return nullptr;
}

ZovWorkArea* ZovWorkArea::instance() {
    static ZovWorkArea* s_instance = nullptr;
    if (!s_instance) {
        s_instance = new ZovWorkArea(nullptr);
    }
    return s_instance;
}

void ZovWorkArea::openTeamRooms() {
    if (ZovApi::serviceBase().isEmpty()) {
        notice(ZovApi::noServiceText(), QStringLiteral("合画"));
        return;
    }
    TeamRoomsDialog lobby(nullptr);
    lobby.exec();
}

void ZovWorkArea::needsConnection(const QString& title) {
    if (ZovApi::serviceBase().isEmpty()) {
        notice(ZovApi::noServiceText(), title);
        return;
    }
    notice(QStringLiteral("%1需要联网，当前未连接网络。").arg(title), title);
}

ZovTab* ZovWorkArea::currentTab() const {
    return tabBar_->currentTab();
}

ZovWorkBook* ZovWorkArea::currentWorkBook() const {
    ZovTab* tab = currentTab();
    return tab ? tab->workBook() : nullptr;
}

EngineWork* ZovWorkArea::currentWork() const {
    ZovWorkBook* book = currentWorkBook();
    return book ? book->work() : nullptr;
}

bool ZovWorkArea::isCurrentWorkNew() const {
    EngineWork* work = currentWork();
    return work && work->isFilePathEmpty();
}

void ZovWorkArea::requestNewWork() {
    // The open work is closed (with its save question) only once the new
    // one is asked for: `newWork` does that.
    UIImageDialog dialog(qobject_cast<QWidget*>(ZovMainWin::instance()));
    dialog.buildNewDraft();
}

EngineWork* ZovWorkArea::currentWork() {
    return static_cast<const ZovWorkArea*>(this)->currentWork();
}

void ZovWorkArea::adopt(ZovWorkBook* book, const QString& path, bool isDraft) {
    // The canvas loads when the tab shows it and reports from inside that
    // first resize: the book is closed once that has returned.
    if (EngineWork* work = book->work()) {
        QPointer<ZovWorkBook> failed(book);
        connect(
            work, &EngineWork::loadFailed, this,
            [this, failed](const QString& reason) {
                if (failed) {
                    closeFailedWork(failed, reason);
                }
            },
            Qt::QueuedConnection);
    }
    pendingBook_ = book;
    pageStack_->addWidget(book);
    // The tab knows its document from the start, so opening the same
    // document again finds it.
    ZovTab* added = tabBar_->addTab(book);
    if (!path.isEmpty()) {
        added->setInfo(path, isDraft);
    }
}

void ZovWorkArea::closeFailedWork(ZovWorkBook* book, const QString& reason) {
    ZovTab* tab = nullptr;
    for (ZovTab* t : tabBar_->tabs()) {
        if (t->workBook() == book) {
            tab = t;
        }
    }
    if (!tab) {
        return;
    }
    // Nothing was shown, so there is nothing to save: no question. Closing
    // leaves the draft's files and state alone, so it can be opened again
    // (or its folder looked at) later.
    if (EngineWork* work = book->work()) {
        work->closeWork();
    }
    tab->closeTab();
    notice(QStringLiteral("打开草稿失败！\n%1").arg(reason), QStringLiteral("提示"));
}

EngineWork* ZovWorkArea::newWork(const QString& name, int width, int height, int ppi) {
    closeCurrent();
    if (currentTab()) {
        return nullptr;
    }
    auto* book = new ZovWorkBook(nullptr);
    if (!book->newWork(name, width, height, ppi)) {
        book->deleteLater();
        return nullptr;
    }
    adopt(book, QString(), false);
    return book->work();
}

void ZovWorkArea::newDraftFromImage(const QString& path) {
    auto* book = new ZovWorkBook(nullptr);
    QString error;
    if (!book->newWorkFromImage(path, &error)) {
        book->deleteLater();
        if (!error.isEmpty()) {
            notice(error, QStringLiteral("提示"));
        }
        return;
    }
    adopt(book, QString(), false);
}

void ZovWorkArea::open() {
    // The file comes first: a cancelled dialog leaves the open work as it
    // was. The open work is closed, with its save question, only for a
    // chosen file.
    const QString path = FileChooser::instance()->openFileName(
        this, QStringLiteral("打开文件"), QString(),
        QStringLiteral("作品文件(*.zov);;从图片创建草稿(*.jpg;*.jpeg;*.png)"));
    if (path.isEmpty()) {
        return;
    }
    if (path.toLower().endsWith(QLatin1String(".zov"))) {
        // It closes the open work itself, unless the document is open.
        openFile(path);
        return;
    }
    closeCurrent();
    if (currentTab()) {
        return;
    }
    newDraftFromImage(path);
}

void ZovWorkArea::openFile(const QString& givenPath) {
    // Recent entries and tabs keep the path as given; the tab lookup ignores
    // letter case. (Lower-casing the path itself would lose the file on a
    // case-sensitive file system.)
    const QString path = givenPath;
    if (ZovTab* tab = tabBar_->findTab(path)) {
        tab->setActive(true);
        return;
    }
    closeCurrent();
    if (currentTab()) {
        return;
    }
    setting::Menu& menu = Setting::instance()->menu;
    WaitingDialog box(QStringLiteral("正在打开文件..."), this, true, true);
    bool opened = false;
    connect(&box, &WaitingDialog::go, this, [&] {
        auto* book = new ZovWorkBook(nullptr);
        if (book->openFile(path)) {
            if (EngineDraft* draft = book->work()->draft()) {
                draft->setRecoverAlert(false);
            }
            adopt(book, path, false);
            menu.addRecentOpen(path, false);
            opened = true;
        } else {
            delete book;
        }
    });
    box.exec();
    if (!opened) {
        notice(QStringLiteral("打开文件失败，请检查文件是否有效！\n%1").arg(path),
               QStringLiteral("提示"));
        menu.removeRecentOpen(path);
    }
    Q_EMIT menu.refreshRecentOpens();
}

void ZovWorkArea::recoverDraft(EngineDraft* draft) {
    if (!draft) {
        notice(QStringLiteral("草稿已损坏，打开草稿失败！"), QStringLiteral("提示"));
        return;
    }
    closeCurrent();
    if (currentTab()) {
        return;
    }
    setting::Menu& menu = Setting::instance()->menu;
    const QString id = draft->id();
    WaitingDialog box(QStringLiteral("正在恢复草稿..."), this, false, true);
    bool opened = false;
    connect(&box, &WaitingDialog::go, this, [&] {
        auto* book = new ZovWorkBook(nullptr);
        if (book->openDraft(draft)) {
            draft->setRecoverAlert(false);
            adopt(book, id, true);
            menu.addRecentOpen(id, true);
            opened = true;
        } else {
            delete book;
        }
    });
    box.exec();
    if (!opened) {
        draft->markDamaged();
        notice(QStringLiteral("打开草稿失败！"), QStringLiteral("提示"));
        menu.removeRecentOpen(id);
    }
    Q_EMIT menu.refreshRecentOpens();
}

void ZovWorkArea::onEnterTeamMode() {
    closeCurrent();
    if (currentTab()) {
        return;
    }
    auto* window = qobject_cast<FramelessWidget*>(ZovMainWin::instance());
    if (window) {
        window->showWaiting(QStringLiteral("进入房间中..."));
    }
    auto* book = new ZovWorkBook(nullptr);
    if (!book->connectTeam(Setting::instance()->team.roomId)) {
        if (window) {
            window->hideMask();
        }
        delete book;
        notice(QStringLiteral("进入房间失败！"), QStringLiteral("合画"));
        Setting::instance()->team.requestExitRoom(true);
        return;
    }
    if (window) {
        connect(book->work(), &EngineWork::teamLoadOver, window, &FramelessWidget::hideMask);
    }
    adopt(book, QString(), false);
}

void ZovWorkArea::onPrepareExitRoom(bool masterClose) {
    setting::Team& team = Setting::instance()->team;
    if (team.roomId <= 0) {
        return;
    }
    const int roomId = team.roomId;
    if (team.kicked) {
        // Removed, or the account entered the room elsewhere: the server has
        // let this socket go already, and a quit now would end the other
        // device's place in the room. Leave here only.
        onExitRoomReply(roomId, QJsonObject{{QStringLiteral("status"), 0}});
        return;
    }
    // The service lets the room's socket go when it has the request, which
    // may be before its answer arrives.
    team.leaving = true;
    QPointer<ZovWorkArea> self(this);
    // Network failures come to the handler too: they leave the room locally.
    ZovNetCallBack cb{[self, roomId](bool, const QJsonObject& reply) {
                          if (self) {
                              self->onExitRoomReply(roomId, reply);
                          }
                      },
                      true};
    ZovApi* api = ZovApi::instanceFor(this);
    if (masterClose && team.currOwnerId == Setting::instance()->user.id) {
        api->destroyRoom(roomId, cb);
    } else {
        api->quitRoom(roomId, cb);
    }
}

void ZovWorkArea::onExitRoomReply(int roomId, const QJsonObject& reply) {
    setting::Team& team = Setting::instance()->team;
    if (team.roomId != roomId) {
        return;  // that room was left already
    }
    // No answer at all (offline) counts as a network failure.
    const bool left = reply.isEmpty() || reply.contains(QStringLiteral("netError")) ||
                      (reply.contains(QStringLiteral("status")) &&
                       reply.value(QStringLiteral("status")).toInt(-1) == 0);
    if (!left) {
        team.leaving = false;
        if (reply.contains(QStringLiteral("msg"))) {
            notice(reply.value(QStringLiteral("msg")).toString(), QStringLiteral("合画"));
        }
        // Still in the room: a drop that came while the answer was awaited is
        // asked about now.
        ZovWorkBook* book = roomBook();
        if (book && team.inTeamMode &&
            book->roomSocket()->state() == QAbstractSocket::UnconnectedState) {
            book->onWSDisconnected();
        }
        return;
    }
    ZovWorkBook* book = currentWorkBook();
    if (book && book->isTeam()) {
        currentTab()->closeTab();
    }
    // A room left before its work finished loading must not leave the
    // entering mask over the window.
    if (auto* window = qobject_cast<FramelessWidget*>(ZovMainWin::instance())) {
        window->hideMask();
    }
    team.endTeamMode();
}

void ZovWorkArea::onTabActived(ZovTab* tab) {
    ZovWorkBook* book = tab->workBook();
    const bool isNew = book == pendingBook_;
    if (isNew) {
        Tools::instance()->switchTool(Tool::Brush);
    }
    pageStack_->setCurrentWidget(book);
    EngineRuntime::instance()->setCurrentWork(book->work());
    Q_EMIT currentWorkChanged(isNew);
    Q_EMIT currentWorkInfoChanged(book->zoomValue(), book->rotateAngle());
    pendingBook_ = nullptr;
}

void ZovWorkArea::onTabClosed(ZovTab* tab) {
    ZovWorkBook* book = tab->workBook();
    Q_EMIT prepareCloseWork(book);
    pageStack_->removeWidget(book);
    if (pendingBook_ == book) {
        pendingBook_ = nullptr;
    }
    EngineRuntime::instance()->setCurrentWork(nullptr);
    delete book;
    pageStack_->setCurrentWidget(startPage_);
    Q_EMIT currentWorkChanged(false);
}
