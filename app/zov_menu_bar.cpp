/*
 * Builds the main window's menu bar with six top menus whose entries start as cheap plain actions
 * and become UIMenuItem row widgets only when a menu first opens, is asked for through an
 * accessor, or is reached by buildRowsInTurns. The built_ flags decide through rowsMadeFor which
 * form addEntry and addSubmenuEntry make. Each create*Menu clears its menu and refills it, so the
 * same code serves the first fill, the swap to rows and every rebuild after a room-mode, owner or
 * shortcut change. Entries call into the MenuBarActions object given to the constructor; the File
 * and Help menus also refresh their contents each time they open.
 */
#include "app/zov_menu_bar.h"

#include <QFileInfo>
#include <QHash>
#include <QTimer>
#include <QWidgetAction>

#include "app/menu_bar_rules.h"
#include "app/shortcuts.h"
#include "app/ui_shortcuts_dialog.h"
#include "foundation/setting.h"
#include "ui/kit/custom_menu.h"
#include "ui/kit/ui_menu_item.h"
#include "ui/kit/zov_message_box.h"

namespace {

// Flag values passed unchanged to UIMenuItem for each kind of entry made below; their bits are
// read there, not in this file.
constexpr int kPlain = 0x0;
constexpr int kKeyShown = 0x201;
constexpr int kNote = 0x7;
constexpr int kBadge = 0x8;
constexpr int kRecent = 0x10000;
constexpr int kFormat = 0x10002;
constexpr int kGreyed = 0x10004;

// Null while the entry is still a plain action without a row widget, which is why importRow_ and
// updateRow_ are checked before use.
UIMenuItem* rowOf(QWidgetAction* action) {
    return qobject_cast<UIMenuItem*>(action->defaultWidget());
}

void tell(const QString& text, const QString& title) {
    ZovMessageBox box(text, title, false);
    box.exec();
}

// True only when the user accepts the question; closing or cancelling the box counts as no.
bool ask(const QString& text, const QString& title) {
    ZovMessageBox box(text, title, true);
    return box.exec() == QDialog::Accepted;
}

}  // namespace

ZovMenuBar::ZovMenuBar(MenuBarActions* actions, QWidget* parent)
    : QMenuBar(parent), actions_(actions) {
    setFixedHeight(32);
    // A menu makes its rows as it opens, before its other handlers run.
    addTopMenu(&fileMenu_, QStringLiteral("文件"), File);
    connect(fileMenu_, &QMenu::aboutToShow, this, &ZovMenuBar::onFileMenuAboutToShow);
    addTopMenu(&imageMenu_, QStringLiteral("图像"), Image);
    addTopMenu(&layerMenu_, QStringLiteral("图层"), Layer);
    addTopMenu(&filterMenu_, QStringLiteral("滤镜"), Filter);
    addTopMenu(&windowMenu_, QStringLiteral("窗口"), Window);
    addTopMenu(&helpMenu_, QStringLiteral("帮助"), Help);
    connect(helpMenu_, &QMenu::aboutToShow, this, &ZovMenuBar::onHelpMenuAboutToShow);
    // Plain actions for now: the rows' widgets cost more than the rest of the
    // title bar, and no menu is open at the start.
    createFileMenu();
    createImageMenu();
    createLayerMenu();
    createFilterMenu();
    createWindowMenu();
    createHelpMenu();

    // Only File, Image and Window are rebuilt on a mode change; Layer, Filter and Help keep their
    // entries.
    setting::Team& team = Setting::instance()->team;
    const auto reshape = [this] {
        createFileMenu();
        createImageMenu();
        createWindowMenu();
    };
    connect(&team, &setting::Team::enterTeamMode, this, reshape);
    connect(&team, &setting::Team::enterPersonalMode, this, reshape);
    // The owner may have changed: only the owner is offered "关闭房间".
    connect(&team, &setting::Team::masterChanged, this, &ZovMenuBar::createFileMenu);
    connect(Shortcuts::instance(), &Shortcuts::shortcutsChanged, this,
            &ZovMenuBar::onShortcutsChanged);
}

ZovMenuBar::~ZovMenuBar() = default;

QWidgetAction* ZovMenuBar::addItem(QMenu* menu, const QString& text, const QString& secondText,
                                   int flags) {
    return UIMenuItem::addItem(menu, text, secondText, flags);
}

QWidgetAction* ZovMenuBar::addSubmenu(QMenu* menu, const QString& text, QMenu* submenu) {
    return UIMenuItem::addSubmenu(menu, text, submenu);
}

CustomMenu* ZovMenuBar::addTopMenu(CustomMenu** menu, const QString& title, Top top) {
    *menu = new CustomMenu(title, 0, this);
    addMenu(*menu);
    connect(*menu, &QMenu::aboutToShow, this, [this, top] { buildRows(top); });
    return *menu;
}

// Every create*Menu starts here, so a rebuild replaces the old entries instead of adding to them.
CustomMenu* ZovMenuBar::topMenu(CustomMenu* menu) {
    menu->clear();
    return menu;
}

// Each accessor makes its menu's rows first, so a caller always gets the row form; this changes
// built_ behind the const.
CustomMenu* ZovMenuBar::fileMenu() const {
    const_cast<ZovMenuBar*>(this)->buildRows(File);
    return fileMenu_;
}

CustomMenu* ZovMenuBar::recentMenu() const {
    const_cast<ZovMenuBar*>(this)->buildRows(File);
    return recentMenu_;
}

CustomMenu* ZovMenuBar::exportMenu() const {
    const_cast<ZovMenuBar*>(this)->buildRows(File);
    return exportMenu_;
}

CustomMenu* ZovMenuBar::imageMenu() const {
    const_cast<ZovMenuBar*>(this)->buildRows(Image);
    return imageMenu_;
}

CustomMenu* ZovMenuBar::layerMenu() const {
    const_cast<ZovMenuBar*>(this)->buildRows(Layer);
    return layerMenu_;
}

CustomMenu* ZovMenuBar::filterMenu() const {
    const_cast<ZovMenuBar*>(this)->buildRows(Filter);
    return filterMenu_;
}

CustomMenu* ZovMenuBar::windowMenu() const {
    const_cast<ZovMenuBar*>(this)->buildRows(Window);
    return windowMenu_;
}

CustomMenu* ZovMenuBar::helpMenu() const {
    const_cast<ZovMenuBar*>(this)->buildRows(Help);
    return helpMenu_;
}

// Builds the rows of one unbuilt menu per event-loop turn and reschedules itself, spreading the
// cost over turns; it stops once all TopCount menus are built. Example: with File already built by
// an open, the first turn builds Image, the next Layer, and so on until Help.
void ZovMenuBar::buildRowsInTurns() {
    for (int top = 0; top < TopCount; ++top) {
        if (!built_[top]) {
            buildRows(Top(top));
            QTimer::singleShot(0, this, &ZovMenuBar::buildRowsInTurns);
            return;
        }
    }
}

// Runs at most once per top menu; later calls return at once, so the aboutToShow hook costs
// nothing after the first open.
void ZovMenuBar::buildRows(Top top) {
    if (built_[top]) {
        return;
    }
    CustomMenu* menu = topMenuOf(top);
    // The plain actions' check marks may have followed the settings since
    // they were made; the rows take them over.
    QHash<QString, bool> checked;
    // Keyed by text, so two checkable entries with the same text share the last state read; only
    // the top menu's own actions are looked at, not its submenus'.
    for (QAction* action : menu->actions()) {
        if (action->isCheckable()) {
            checked.insert(action->text(), action->isChecked());
        }
    }
    // Set before the refill so that addEntry, through rowsMadeFor, makes rows instead of plain
    // actions.
    built_[top] = true;
    switch (top) {
        case File:
            createFileMenu();
            break;
        case Image:
            createImageMenu();
            break;
        case Layer:
            createLayerMenu();
            break;
        case Filter:
            createFilterMenu();
            break;
        case Window:
            createWindowMenu();
            break;
        case Help:
        case TopCount:
            createHelpMenu();
            break;
    }
    // Entries whose text did not exist before keep the check state their create*Menu gave them.
    for (QAction* action : menu->actions()) {
        const auto it = checked.constFind(action->text());
        if (action->isCheckable() && it != checked.constEnd()) {
            action->setChecked(it.value());
        }
    }
}

// Indexed by Top, in the same order the constructor adds the menus; top must be below TopCount.
CustomMenu* ZovMenuBar::topMenuOf(Top top) const {
    CustomMenu* const menus[TopCount] = {fileMenu_,   imageMenu_,  layerMenu_,
                                         filterMenu_, windowMenu_, helpMenu_};
    return menus[top];
}

// Climbs from menu through its parents to the first top menu and answers with that menu's flag; a
// menu under no top menu always gets rows. Example: exportMenu_ is made with fileMenu_ as its
// parent, so its entries follow built_[File].
bool ZovMenuBar::rowsMadeFor(QMenu* menu) const {
    for (QWidget* w = menu; w; w = w->parentWidget()) {
        for (int top = 0; top < TopCount; ++top) {
            if (w == topMenuOf(Top(top))) {
                return built_[top];
            }
        }
    }
    return true;
}

QWidgetAction* ZovMenuBar::addEntry(QMenu* menu, const QString& text, const QString& secondText,
                                    int flags) {
    if (rowsMadeFor(menu)) {
        return addItem(menu, text, secondText, flags);
    }
    // The row's action without the row: the same text, key and check.
    QWidgetAction* action = UIMenuItem::entryAction(menu, text, secondText, flags);
    menu->addAction(action);
    return action;
}

QWidgetAction* ZovMenuBar::addSubmenuEntry(QMenu* menu, const QString& text, QMenu* submenu) {
    if (rowsMadeFor(menu)) {
        return addSubmenu(menu, text, submenu);
    }
    // A fallback action with no widget, carrying only the text and the submenu.
    auto* action = new QWidgetAction(menu);
    action->setText(text);
    action->setMenu(submenu);
    menu->addAction(action);
    return action;
}

QWidgetAction* ZovMenuBar::addKeyItem(QMenu* menu, const QString& text, ShortcutIds::ShortcutsId id,
                                      int flags) {
    // The key text is read from the current binding when the entry is made, so a rebound key shows
    // only after a rebuild, which onShortcutsChanged triggers.
    return addEntry(menu, text, Shortcuts::keyText(Shortcuts::instance()->keysOf(id)), flags);
}

void ZovMenuBar::onShortcutsChanged(ShortcutIds::ShortcutsId id) {
    // Rebuilds only the menu that menuOfShortcut names; None leaves every menu as it is, and
    // Window and Help are never rebuilt here.
    switch (menu_bar::menuOfShortcut(id)) {
        case menu_bar::Menu::File:
            createFileMenu();
            break;
        case menu_bar::Menu::Image:
            createImageMenu();
            break;
        case menu_bar::Menu::Layer:
            createLayerMenu();
            break;
        case menu_bar::Menu::Filter:
            createFilterMenu();
            break;
        case menu_bar::Menu::None:
            break;
    }
}

// Returns true after telling the user, so a caller can stop while the animation panel is shown and
// playing; otherwise it returns false and shows nothing.
bool ZovMenuBar::animationGuard() {
    const Setting* s = Setting::instance();
    if (s->menu.animationShown && s->runTime.isAnimationPlaying) {
        tell(QStringLiteral("请先停止播放动画！"), QStringLiteral("提示"));
        return true;
    }
    return false;
}

// ---- file menu ----

void ZovMenuBar::createFileMenu() {
    CustomMenu* menu = topMenu(fileMenu_);
    // clear() took the rows that opened them; the submenus go with every build.
    delete recentMenu_;
    recentMenu_ = nullptr;
    delete exportMenu_;
    exportMenu_ = nullptr;
    importRow_ = nullptr;

    const Setting* s = Setting::instance();
    // Records which form was built; onFileMenuAboutToShow and fillExportMenu read this instead of
    // the live setting, so they match the entries on screen until the next rebuild.
    fileMenuInRoom_ = s->team.inTeamMode;
    exportMenu_ = new CustomMenu(1, menu);

    if (fileMenuInRoom_) {
        // Compared each build; the masterChanged connection rebuilds this menu so the owner-only
        // entry follows a change of owner.
        const bool owner = s->team.currOwnerId == s->user.id;
        connect(addEntry(menu, QStringLiteral("退出房间"), QString(), kPlain), &QAction::triggered,
                this, [this] { exitRoom(false); });
        if (owner) {
            connect(addEntry(menu, QStringLiteral("关闭房间"), QString(), kPlain),
                    &QAction::triggered, this, [this] { exitRoom(true); });
        }
        connect(addEntry(menu, QStringLiteral("保存为私人草稿"), QString(), kPlain),
                &QAction::triggered, this, [this] { actions_->saveCurrent(); });
        menu->addSeparator();
        addSubmenuEntry(menu, QStringLiteral("导出"), exportMenu_);
        // A room's export submenu is filled once: no animation formats there.
        fillExportMenu();
        menu->addSeparator();
    } else {
        // Made only outside a room; in a room recentMenu_ stays null and createRecentOpens returns
        // early.
        recentMenu_ = new CustomMenu(1, menu);
        connect(addKeyItem(menu, QStringLiteral("新建..."), ShortcutIds::FileNew, kKeyShown),
                &QAction::triggered, this, &ZovMenuBar::newWork);
        connect(addKeyItem(menu, QStringLiteral("打开..."), ShortcutIds::FileOpen, kKeyShown),
                &QAction::triggered, this, [this] { actions_->open(); });
        addSubmenuEntry(menu, QStringLiteral("最近打开"), recentMenu_);
        menu->addSeparator();
        connect(addKeyItem(menu, QStringLiteral("关闭"), ShortcutIds::FileClose, kKeyShown),
                &QAction::triggered, this, [this] { actions_->closeCurrent(); });
        connect(addKeyItem(menu, QStringLiteral("保存"), ShortcutIds::FileSave, kKeyShown),
                &QAction::triggered, this, [this] { actions_->saveCurrent(); });
        connect(addKeyItem(menu, QStringLiteral("另存为"), ShortcutIds::FileSaveAs, kKeyShown),
                &QAction::triggered, this, [this] { actions_->saveCurrentAs(); });
        menu->addSeparator();
        addSubmenuEntry(menu, QStringLiteral("导出"), exportMenu_);
        QWidgetAction* import = addEntry(menu, QStringLiteral("导入"), QString(), kNote);
        // Null while the entry is a plain action; refreshImportNote then does nothing.
        importRow_ = rowOf(import);
        connect(import, &QAction::triggered, this, [this] { actions_->importPicture(); });
        menu->addSeparator();
    }
    connect(addEntry(menu, QStringLiteral("退出"), QString(), kPlain), &QAction::triggered, this,
            [] {
                // Queued: closing the windows may delete this bar, and the
                // entry's trigger is still running.
                QMetaObject::invokeMethod(
                    &Setting::instance()->runTime,
                    [] { Q_EMIT Setting::instance()->runTime.exitApp(); }, Qt::QueuedConnection);
            });
}

// In a room the export list was filled once at build time and there is no recent list or import
// note to refresh.
void ZovMenuBar::onFileMenuAboutToShow() {
    if (fileMenuInRoom_) {
        return;
    }
    createRecentOpens();
    fillExportMenu();
    refreshImportNote();
}

void ZovMenuBar::fillExportMenu() {
    if (!exportMenu_) {
        return;
    }
    exportMenu_->clear();
    // Animation formats are offered only outside a room and while the animation panel is shown;
    // the list is refilled on each open, so it follows that setting.
    const bool animation = !fileMenuInRoom_ && Setting::instance()->menu.animationShown;
    for (const menu_bar::ExportRow& row : menu_bar::exportRows(animation)) {
        const QString format = row.format;
        connect(addEntry(exportMenu_, row.text, row.description, kFormat), &QAction::triggered,
                this, [this, format] { actions_->exportAs(format); });
    }
}

void ZovMenuBar::refreshImportNote() {
    if (!importRow_) {
        return;
    }
    const bool tab = actions_->hasCurrentTab();
    // With no open tab the limit and picture count are passed as zero instead of asking the
    // actions object.
    importRow_->setDescription(menu_bar::importNote(tab, tab ? actions_->importImageLimit() : 0,
                                                    tab ? actions_->picCount() : 0));
}

void ZovMenuBar::createRecentOpens() {
    if (!recentMenu_) {
        return;
    }
    recentMenu_->clear();
    const QList<setting::RecentOpen>& recents = Setting::instance()->menu.recentOpens;
    // An empty list still shows one disabled row, followed by the separator and the clear entry.
    if (recents.isEmpty()) {
        addEntry(recentMenu_, QStringLiteral("无"), QString(), kGreyed)->setEnabled(false);
    }
    for (const setting::RecentOpen& recent : recents) {
        const QString path = recent.path;
        // A draft has no file name worth showing, so it gets a fixed label, and its trigger
        // recovers it instead of opening it as a file.
        if (recent.isDraft) {
            QWidgetAction* row =
                addEntry(recentMenu_, QStringLiteral("未保存的草稿"), QString(), kRecent);
            // The path is also stored on the action under "draft" or "file", next to the captured
            // copy used by the trigger.
            row->setProperty("draft", path);
            connect(row, &QAction::triggered, this, [this, path] { actions_->recoverDraft(path); });
        } else {
            QWidgetAction* row =
                addEntry(recentMenu_, QFileInfo(path).fileName(), QString(), kRecent);
            row->setProperty("file", path);
            connect(row, &QAction::triggered, this, [this, path] { actions_->openFile(path); });
        }
    }
    recentMenu_->addSeparator();
    connect(addEntry(recentMenu_, QStringLiteral("清除最近的文件列表"), QString(), kRecent),
            &QAction::triggered, this, &ZovMenuBar::clearRecentOpens);
}

void ZovMenuBar::clearRecentOpens() {
    setting::Menu& menu = Setting::instance()->menu;
    // The list is emptied, listeners are told, and the settings are saved, in that order, before
    // the rows are rebuilt.
    menu.recentOpens.clear();
    Q_EMIT menu.refreshRecentOpens();
    menu.save();
    // Rebuilt later: this runs inside the row's own trigger.
    QMetaObject::invokeMethod(this, &ZovMenuBar::createRecentOpens, Qt::QueuedConnection);
}

void ZovMenuBar::newWork() {
    // The new-draft dialog comes first; the open work is closed, with its
    // save question, only when the dialog makes the new one, so closing the
    // dialog leaves the open work as it was.
    actions_->newDraft();
}

void ZovMenuBar::exitRoom(bool masterClose) {
    const Setting* s = Setting::instance();
    // Closing the room uses a fixed warning; leaving it asks a question whose text depends on
    // whether this user is the owner.
    const QString text =
        masterClose
            ? QStringLiteral(
                  "关闭房间后不能再进入此房间，请确认是否做好保存工作。确定现在关闭房间吗？")
            : menu_bar::exitRoomQuestion(s->team.currOwnerId == s->user.id);
    if (ask(text, QStringLiteral("合画"))) {
        // Leaving the room rebuilds this very menu; let the entry's own
        // trigger finish before its row is deleted.
        QMetaObject::invokeMethod(
            &Setting::instance()->team,
            [masterClose] { Setting::instance()->team.requestExitRoom(masterClose); },
            Qt::QueuedConnection);
    }
}

// ---- help menu ----

void ZovMenuBar::createHelpMenu() {
    CustomMenu* menu = topMenu(helpMenu_);
    connect(addEntry(menu, QStringLiteral("问题反馈"), QString(), kPlain), &QAction::triggered,
            this, [this] { actions_->feedback(); });
    connect(addEntry(menu, QStringLiteral("键盘快捷键"), QString(), kPlain), &QAction::triggered,
            this, [] {
                UIShortcutsDialog dialog(nullptr);
                dialog.exec();
            });
    connect(addEntry(menu, QStringLiteral("设置"), QString(), kPlain), &QAction::triggered, this,
            &ZovMenuBar::openSettings);
    menu->addSeparator();
    connect(addEntry(menu, QStringLiteral("系统信息"), QString(), kPlain), &QAction::triggered,
            this, [this] { actions_->systemInfo(); });
    connect(addEntry(menu, QStringLiteral("关于"), QString(), kPlain), &QAction::triggered, this,
            [this] { actions_->about(); });
    // updateRow_ stays null while plain, and onHelpMenuAboutToShow then skips the badge.
    QWidgetAction* update = addEntry(menu, QStringLiteral("更新"), QString(), kBadge);
    updateRow_ = rowOf(update);
    connect(update, &QAction::triggered, this, [this] { actions_->checkUpgrade(); });
}

void ZovMenuBar::onHelpMenuAboutToShow() {
    // The badge is worked out from the running and the available version codes each time the menu
    // opens.
    if (updateRow_) {
        updateRow_->setDescription(
            menu_bar::updateBadge(actions_->versionCode(), actions_->updateVersionCode()));
    }
}

void ZovMenuBar::openSettings() {
    // Settings open only when no work tab is open; otherwise the user is told and nothing opens.
    if (actions_->hasCurrentTab()) {
        tell(QStringLiteral("请关闭所有作品后再更改设置！"), QStringLiteral("提示"));
        return;
    }
    actions_->settings();
}
