#include "app/zov_main_win.h"

#include "app/ui_user_menu.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/main_win_menu_actions.h"
#include "app/main_win_targets.h"
#include "app/run_log.h"
#include "app/shortcuts.h"
#include "app/zov_application.h"
#include "app/zov_menu_bar.h"
#include "app/zov_tab.h"
#include "app/zov_work_area.h"
#include "app/zov_work_book.h"
#include "engine/api/engine_questions.h"
#include "engine/api/engine_runtime.h"
#include "engine/api/preview_brush_widget.h"
#include "engine/api/work/engine_work.h"
#include "foundation/setting.h"
#include "online/upgrade.h"
#include "team/tandem_helper.h"
#include "team/ui_team_tim.h"
#include "ui/dialogs/cache_folder_move.h"
#include "ui/dialogs/team/team_dialog.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/dragable_widget.h"
#include "ui/kit/image_widget.h"
#include "ui/kit/ui.h"
#include "ui/kit/zov_message_box.h"
#include "ui/panels/animation/panel_animation.h"
#include "ui/panels/brush/panel_pen.h"
#include "ui/panels/brush/ui_foldable_pen_box_group.h"
#include "ui/panels/colour/panel_color.h"
#include "ui/panels/layers/panel_layer.h"
#include "ui/panels/navigator/panel_navigator.h"
#include "ui/panels/team/panel_team.h"
#include "ui/panels/team/team_room_link.h"
#include "ui/toolbars/bar_work_link.h"
#include "ui/toolbars/tools.h"

namespace {

QPushButton* windowButton(const char* name, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(35, 20);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QKeySequence keysFor(ShortcutIds::ShortcutsId id) {
    return QKeySequence(Shortcuts::keyText(Shortcuts::instance()->keysOf(id)),
                        QKeySequence::PortableText);
}

}  // namespace

ZovMainWin::ZovMainWin(QWidget* parent) : FramelessWidget(parent) {
    instance(this);
    UI::instance();
    // The engine's questions use the program's own message box.
    enginequestions::setAsker(
        [](QWidget*, const QString& text, const QString& title, bool withCancel) {
            ZovMessageBox box(text, title, withCancel);
            return box.exec() == QDialog::Accepted;
        });
    Shortcuts* shortcuts = Shortcuts::instance();
    shortcuts->load(Setting::instance()->runTime.shortcutsFilePath());
    shortcutTarget_ = std::make_unique<MainWinShortcutTarget>(this);
    toolTarget_ = std::make_unique<MainWinToolTarget>();
    shortcuts->setTarget(shortcutTarget_.get());
    shortcuts->install();
    runlog::step("shortcuts installed");
    // A moved cache folder gets the shortcut table the handler uses.
    cache_folder::setShortcutsWriter(
        [](const QString& path) { Shortcuts::instance()->save(path); });
    Tools::instance()->setWorkTarget(toolTarget_.get());
    // The canvas covers the window with this while it recovers a draft.
    waitingMask_ = std::make_unique<MainWinWaitingMask>(this);
    WaitingMask::setMainWindow(waitingMask_.get());
    Tools::instance()->setKeyTextProvider([](int id) {
        return Shortcuts::keyText(
            Shortcuts::instance()->keysOf(static_cast<ShortcutIds::ShortcutsId>(id)));
    });

    setMinimumSize(800, 600);
    setWindowTitle(QStringLiteral("墨图岛"));
    setAcceptDrops(true);

    CustomWidget* central = CustomWidget::createNamed(QStringLiteral("zov-central-widget"));
    central->setAcceptDrops(true);
    setContentWidget(central);
    QVBoxLayout* layout = UI::createVLayoutUniform(0, 1, central);
    layout->addWidget(buildTitleBar());
    runlog::step("title bar built");
    panelRow_ = UI::createHLayoutUniform(0, 1, nullptr);
    layout->addLayout(panelRow_, 1);
    buildToolColumn();
    runlog::step("tool column built");

    centreContainer_ = CustomWidget::createNamed(QStringLiteral("panel-container"));
    centreLayout_ = UI::createVLayoutUniform(0, 1, centreContainer_);
    centreLayout_->addWidget(ZovWorkArea::instance(), 1);
    runlog::step("work area made");
    panelRow_->addWidget(centreContainer_, 1);
    buildPanels();
    onLayoutChanged();
    runlog::step("panels built");

    setting::Menu* menu = &Setting::instance()->menu;
    setting::Team* team = &Setting::instance()->team;
    setting::RunTime* runTime = &Setting::instance()->runTime;
    connect(menu, &setting::Menu::panelLayoutChanged, this, &ZovMainWin::onLayoutChanged);
    connect(menu, &setting::Menu::animationChanged, this, &ZovMainWin::onLayoutChanged);
    connect(team, &setting::Team::enterPersonalMode, this, &ZovMainWin::onLayoutChanged);
    ZovWorkArea* area = ZovWorkArea::instance();
    connect(area, &ZovWorkArea::currentWorkChanged, this, &ZovMainWin::onCurrentWorkChanged);
    // The tool registry puts the current tool on every work that becomes
    // current, and its tooltips show the keys as edited.
    Tools* tools = Tools::instance();
    connect(area, &ZovWorkArea::currentWorkChanged, tools, &Tools::setCurrentWorkState);
    connect(shortcuts, &Shortcuts::shortcutsChanged, tools, &Tools::onShortcutChanged);
    // The brush list selects the current tool's brush again (after a group
    // header was chosen none is) when a work becomes current and before a
    // stroke starts.
    UIFoldablePenBoxGroup* penGroups = penPanel_->penGroups();
    connect(area, &ZovWorkArea::currentWorkChanged, penGroups,
            &UIFoldablePenBoxGroup::onCurrentWorkChanged);
    connect(area, &ZovWorkArea::prepareToDraw, penGroups, &UIFoldablePenBoxGroup::onPrepareToDraw);
    // The list's boxes are made when the panel is first shown, or one turn
    // after the first frame, so that they do not hold that frame back.
    ZovApplication::afterFirstFrame(penGroups, [penGroups] {
        QTimer::singleShot(0, penGroups, [penGroups] { penGroups->ensureBuilt(); });
    });
    // The tool option bars sit below the shell and follow the shown work
    // through their link.
    BarWorkLink* bars = BarWorkLink::instance();
    connect(area, &ZovWorkArea::currentWorkChanged, bars, &BarWorkLink::notifyCurrentWorkChanged);
    connect(area, &ZovWorkArea::currentWorkInfoChanged, bars, &BarWorkLink::notifyCurrentWorkInfo);
    bars->setWorkBookProvider(
        []() -> QWidget* { return ZovWorkArea::instance()->currentWorkBook(); });
    // At the end of a room's time the room panel keeps the painting through
    // the work area's save, which makes a private draft of a room work.
    TeamRoomLink& room = TeamRoomLink::instance();
    room.saveAsPrivateDraft = [] { ZovWorkArea::instance()->saveCurrent(); };
    // The member list listens to the room work's protocol object, shows and
    // hides floors on the local canvas, and asks its questions with the room
    // dialogs.
    room.helperOf = [](EngineWork* work) -> TandemHelper* {
        return work ? qobject_cast<TandemHelper*>(work->teamHelper()) : nullptr;
    };
    room.floorVisible = [](EngineWork* work, int floor) {
        return !work || work->isMemberLayerVisible(floor);
    };
    room.setFloorVisible = [](EngineWork* work, int floor, bool visible) {
        if (work) {
            work->setMemberLayerVisible(floor, visible);
        }
    };
    room.askApplyControl = [](const QString& nick) {
        return TeamDialog().execAsApplyControl(nick);
    };
    room.askReleaseControl = [](const QString& nick) {
        return TeamDialog().execAsReleaseControl(nick);
    };
    room.askControlRequest = [](const QString& nick) {
        return TeamDialog().execAsControlRequest(nick);
    };
    room.tipOff = [](int roomId, int memberId, const QString& nick) {
        TeamDialog().execAsTipoff(roomId, memberId, nick);
    };
    connect(area, &ZovWorkArea::prepareCloseWork, this, [this](ZovWorkBook* book) {
        if (book && book->work()) {
            layerPanel_->onPrepareCloseWork(book->work());
        }
    });
    connect(runTime, &setting::RunTime::netError, this, &ZovMainWin::onGlobalNetError);
    connect(runTime, &setting::RunTime::exitApp, this, &ZovMainWin::onExitApp);
    // Announced from the dump upload's pool thread: queued to this window.
    connect(runTime, &setting::RunTime::dmpUploaded, this, &ZovMainWin::onUploadDmp,
            Qt::QueuedConnection);
    connect(team, &setting::Team::enterTeamMode, this, [this] { replayButton_->hide(); });
    connect(team, &setting::Team::enterPersonalMode, this, [this] { replayButton_->show(); });
    connect(shortcuts, &Shortcuts::shortcutsChanged, this, [this](ShortcutIds::ShortcutsId id) {
        if (id == ShortcutIds::Undo || id == ShortcutIds::Redo) {
            refreshHistoryKeys();
        }
    });

    // Documents handed over by a later start.
    if (auto* app = qobject_cast<ZovApplication*>(QCoreApplication::instance())) {
        connect(app, &ZovApplication::openPathRequested, this, &ZovMainWin::openForwardedPath);
    }

    // Maximized at the first show (see setVisible), not here: setting a
    // window state makes the native window.
    onWinStateChanged();
}

void ZovMainWin::setVisible(bool visible) {
    if (visible && !nativeWindowMade_) {
        nativeWindowMade_ = true;
        // Making the native window needs the OpenGL driver's visual, and the
        // driver is still loading on another thread at the start; the polish
        // and the layout's sizes (which load the fonts) need no native
        // window, so they are done while it loads.
        ensurePolished();
        if (QLayout* own = layout()) {
            own->activate();
        }
        setWindowState(windowState() | Qt::WindowMaximized);
        onWinStateChanged();
    }
    FramelessWidget::setVisible(visible);
}

ZovMainWin::~ZovMainWin() {
    enginequestions::setAsker(nullptr);
    Shortcuts::instance()->setTarget(nullptr);
    Tools::instance()->setWorkTarget(nullptr);
    if (WaitingMask::mainWindow() == waitingMask_.get()) {
        WaitingMask::setMainWindow(nullptr);
    }
    // The work area outlives the window (it is process-wide); its book and
    // work go before the window's widgets do.
    ZovWorkArea* area = ZovWorkArea::instance();
    if (ZovTab* tab = area->currentTab()) {
        tab->closeTab();
    }
    area->setParent(nullptr);
}

FramelessWidget* ZovMainWin::instance(FramelessWidget* window) {
    static FramelessWidget* s_window = nullptr;
    if (!s_window && window) {
        s_window = window;
    }
    return s_window;
}

QWidget* ZovMainWin::buildTitleBar() {
    auto* head = new DragableWidget(nullptr);
    head->setObjectName(QStringLiteral("zov-head"));
    head->setFixedHeight(70);
    head->setWindow(this, true, 4);
    connect(head, &DragableWidget::stateChanged, this, &ZovMainWin::onWinStateChanged);
    QVBoxLayout* rows = UI::createVLayoutUniform(0, 0, head);

    CustomWidget* upper = CustomWidget::create();
    upper->setFixedHeight(32);
    QHBoxLayout* top = UI::createHLayoutUniform(0, 0, upper);
    top->addSpacing(10);
    auto* logo = new ImageWidget(QStringLiteral(":/rc/svgs/logo.svg"), upper, false);
    logo->setFixedSize(25, 25);
    logo->setFocusPolicy(Qt::NoFocus);
    top->addWidget(logo);
    top->addSpacing(3);
    menuActions_ = std::make_unique<MainWinMenuActions>();
    menuBar_ = new ZovMenuBar(menuActions_.get(), upper);
    top->addWidget(menuBar_);
    // The menus hold plain actions (their keys work) until they are first
    // opened; their rows are made after the first frame, so that opening is
    // not slowed.
    ZovApplication::afterFirstFrame(menuBar_, [bar = menuBar_] { bar->buildRowsInTurns(); });
    top->addSpacing(15);
    // Shown when the online service reports a newer version; it never does
    // offline.
    auto* upgrade = new QPushButton(QIcon(QStringLiteral(":/rc/imgs/new.png")),
                                    QStringLiteral("发现新版本"), upper);
    upgrade->setObjectName(QStringLiteral("upgrade-button"));
    upgrade->setIconSize(QSize(30, 13));
    upgrade->hide();
    connect(Upgrade::instance(), &Upgrade::hasNewUpgrade, upgrade, &QWidget::show);
    connect(upgrade, &QPushButton::clicked, this, [] { Upgrade::instance()->checkUpgrade(true); });
    top->addWidget(upgrade);
    top->addStretch(1);
    userMenu_ = new UIUserMenu(nullptr);
    top->addWidget(userMenu_, 0, Qt::AlignVCenter);
    QPushButton* minButton = windowButton("zov-win-min", upper);
    maxButton_ = windowButton("zov-win-max", upper);
    restoreButton_ = windowButton("zov-win-reduct", upper);
    restoreButton_->hide();
    QPushButton* closeButton = windowButton("zov-win-close", upper);
    for (QPushButton* b : {minButton, maxButton_, restoreButton_, closeButton}) {
        top->addWidget(b, 0, Qt::AlignTop);
    }
    connect(minButton, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(maxButton_, &QPushButton::clicked, this, [this] {
        showMaximized();
        onWinStateChanged();
    });
    connect(restoreButton_, &QPushButton::clicked, this, [this] {
        showNormal();
        onWinStateChanged();
    });
    connect(closeButton, &QPushButton::clicked, this,
            [] { Q_EMIT Setting::instance()->runTime.exitApp(); });
    rows->addWidget(upper);

    CustomWidget* lower = CustomWidget::create();
    QHBoxLayout* bottom = UI::createHLayout(10, 0, 10, 0, 8, lower);
    undoButton_ = new QPushButton(lower);
    undoButton_->setObjectName(QStringLiteral("btn-go-back"));
    undoButton_->setIcon(QIcon(QStringLiteral(":/rc/svgs/houtui.svg")));
    redoButton_ = new QPushButton(lower);
    redoButton_->setObjectName(QStringLiteral("btn-go-next"));
    redoButton_->setIcon(QIcon(QStringLiteral(":/rc/svgs/qianjin.svg")));
    for (QPushButton* b : {undoButton_, redoButton_}) {
        b->setFixedSize(25, 25);
        b->setIconSize(QSize(18, 18));
        b->setFocusPolicy(Qt::NoFocus);
        bottom->addWidget(b);
    }
    undoButton_->setToolTip(QStringLiteral("后退一步"));
    redoButton_->setToolTip(QStringLiteral("前进一步"));
    connect(undoButton_, &QPushButton::clicked, this, &ZovMainWin::goback);
    connect(redoButton_, &QPushButton::clicked, this, &ZovMainWin::goahead);
    undoKey_ = new QShortcut(this);
    redoKey_ = new QShortcut(this);
    connect(undoKey_, &QShortcut::activated, this, &ZovMainWin::goback);
    connect(redoKey_, &QShortcut::activated, this, &ZovMainWin::goahead);
    refreshHistoryKeys();
    auto* line = new QWidget(lower);
    line->setObjectName(QStringLiteral("line"));
    line->setFixedSize(1, 20);
    line->setStyleSheet(QStringLiteral("background:#C0C1C2;"));
    bottom->addWidget(line);
    bottom->addWidget(Tools::instance()->toolbarStack(), 1);
    replayButton_ = new QPushButton(QIcon(QStringLiteral(":/rc/svgs/huifang.svg")),
                                    QStringLiteral("过程回放"), lower);
    replayButton_->setFixedSize(90, 25);
    auto* publish =
        new QPushButton(QIcon(QStringLiteral(":/rc/svgs/fabu.svg")), QStringLiteral("发布"), lower);
    publish->setFixedSize(65, 25);
    for (QPushButton* b : {replayButton_, publish}) {
        b->setObjectName(QStringLiteral("btn-normal-white"));
        b->setIconSize(QSize(22, 22));
        b->setFocusPolicy(Qt::NoFocus);
        bottom->addWidget(b);
    }
    connect(replayButton_, &QPushButton::clicked, this, &ZovMainWin::onPlayback);
    connect(publish, &QPushButton::clicked, this, &ZovMainWin::onPublish);
    rows->addWidget(lower);
    return head;
}

void ZovMainWin::buildToolColumn() {
    toolColumn_ = CustomWidget::createNamed(QStringLiteral("tool"));
    toolColumn_->setFixedWidth(42);
    QVBoxLayout* column = UI::createVLayout(0, 8, 0, 8, 4, toolColumn_);
    for (QPushButton* button : Tools::instance()->buttons()) {
        if (button->property("toolid").toInt() == Tool::RotateCanvas) {
            auto* line = new QWidget(toolColumn_);
            line->setObjectName(QStringLiteral("line"));
            line->setFixedSize(25, 1);
            column->addWidget(line, 0, Qt::AlignHCenter);
        }
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    panelRow_->addWidget(toolColumn_);
}

void ZovMainWin::buildPanels() {
    colourColumn_ = CustomWidget::createNamed(QStringLiteral("panel-container"));
    colourColumn_->setFixedWidth(220);
    colourLayout_ = UI::createVLayoutUniform(0, 1, colourColumn_);
    colorPanel_ = new PanelColor(colourColumn_);
    penPanel_ =
        new PanelPen(colourColumn_, nullptr, EngineRuntime::instance()->previewBrushWidget());
    // The size keys repaint the open work's canvas, which lies above the
    // panels.
    penPanel_->setCurrentCanvas([]() -> QWidget* {
        EngineWork* work = ZovWorkArea::instance()->currentWork();
        return work ? work->canvas() : nullptr;
    });

    navigatorColumn_ = CustomWidget::createNamed(QStringLiteral("panel-container"));
    navigatorColumn_->setFixedWidth(220);
    navigatorLayout_ = UI::createVLayoutUniform(0, 1, navigatorColumn_);
    navigatorPanel_ = new PanelNavigator(navigatorColumn_);
    navigatorLayout_->addWidget(navigatorPanel_, 0);
    layerPanel_ = new PanelLayer(navigatorColumn_);
    navigatorLayout_->addWidget(layerPanel_, 1);
}

void ZovMainWin::onCurrentWorkChanged() {
    ZovWorkBook* book = ZovWorkArea::instance()->currentWorkBook();
    EngineWork* work = book ? book->work() : nullptr;
    layerPanel_->onCurrentWorkChanged(work, book && book->isTeam());
    navigatorPanel_->onCurrentWorkChanged(work);
    onLayoutChanged();
}

void ZovMainWin::refreshHistoryKeys() {
    undoKey_->setKey(keysFor(ShortcutIds::Undo));
    redoKey_->setKey(keysFor(ShortcutIds::Redo));
}

void ZovMainWin::placeAnimationPanel() {
    // Each work book has its own timeline; only the shown book's stands below
    // the work area, and only while the timeline switch is on.
    ZovWorkBook* book = ZovWorkArea::instance()->currentWorkBook();
    PanelAnimation* current = book ? book->animationPanel() : nullptr;
    for (PanelAnimation* panel : centreContainer_->findChildren<PanelAnimation*>()) {
        if (panel != current) {
            panel->hide();
        }
    }
    if (current) {
        if (current->parentWidget() != centreContainer_) {
            centreLayout_->addWidget(current, 0);
        }
        current->setVisible(book->isAnimationShown());
    }
}

void ZovMainWin::onLayoutChanged() {
    placeAnimationPanel();
    const setting::Menu& menu = Setting::instance()->menu;
    if (!ZovWorkArea::instance()->currentTab()) {
        colourColumn_->hide();
        navigatorColumn_->hide();
        dropTeamPanel();
        return;
    }
    navigatorPanel_->setVisible(menu.showNavigator);
    // The panels are only moved, never rebuilt, so their state survives.
    colourLayout_->removeWidget(colorPanel_);
    colourLayout_->removeWidget(penPanel_);
    if (menu.colorTopOfBrush) {
        colourLayout_->addWidget(colorPanel_, 0);
        colourLayout_->addWidget(penPanel_, 1);
    } else {
        colourLayout_->addWidget(penPanel_, 1);
        colourLayout_->addWidget(colorPanel_, 0);
    }
    for (QWidget* w :
         {static_cast<QWidget*>(colourColumn_), static_cast<QWidget*>(navigatorColumn_),
          static_cast<QWidget*>(centreContainer_)}) {
        panelRow_->removeWidget(w);
    }
    if (!menu.colorAndBrushOnRightSide) {
        panelRow_->addWidget(colourColumn_);
    }
    if (!menu.navigatorAndLayerOnRightSide) {
        panelRow_->addWidget(navigatorColumn_);
    }
    panelRow_->addWidget(centreContainer_, 1);
    // The room panel sits right of the canvas while a room is open.
    if (Setting::instance()->team.inTeamMode) {
        if (!teamPanel_) {
            teamPanel_ = new PanelTeam(nullptr);
            // The room's chat joins the room's group while the panel lives.
            teamPanel_->setChatWidget(new UITeamTim(nullptr));
        }
        panelRow_->removeWidget(teamPanel_);
        panelRow_->addWidget(teamPanel_);
    } else {
        dropTeamPanel();
    }
    if (menu.colorAndBrushOnRightSide) {
        panelRow_->addWidget(colourColumn_);
    }
    if (menu.navigatorAndLayerOnRightSide) {
        panelRow_->addWidget(navigatorColumn_);
    }
    colourColumn_->show();
    navigatorColumn_->show();
}

void ZovMainWin::dropTeamPanel() {
    if (teamPanel_) {
        panelRow_->removeWidget(teamPanel_);
        delete teamPanel_;
        teamPanel_ = nullptr;
    }
}

void ZovMainWin::onWinStateChanged() {
    const bool maximised = isMaximized();
    maxButton_->setVisible(!maximised);
    restoreButton_->setVisible(maximised);
}
