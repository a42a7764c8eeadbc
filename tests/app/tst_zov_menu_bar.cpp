// The menu bar as the main window will show it: the rows of every menu in
// personal and room shape, the recent list, the export formats, the import
// note, the timeline row, the guards and the keys it binds. Entries are
// triggered like a click would; what they call outside the bar lands in a
// fake MenuBarActions.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidgetAction>
#include <QtTest>
#include <memory>

#include "app/menu_bar_actions.h"
#include "app/shortcuts.h"
#include "app/zov_menu_bar.h"
#include "foundation/setting.h"
#include "support/fresh_data_home.h"
#include "ui/kit/custom_menu.h"
#include "ui/kit/modal_answerer.h"
#include "ui/kit/ui.h"
#include "ui/kit/ui_menu_item.h"

namespace {

// Stands in for everything the bar calls outside itself. Each command appends one string to calls,
// and each query returns a public field that a test sets beforehand. Because calls keeps the
// order, a test that compares the whole list also fails on any extra or missing call.
class FakeActions : public MenuBarActions {
public:
    QStringList calls;
    // hasCurrentTab reads tab and hasWork reads work. The tests set them apart, so the guards that
    // ask about an open work and the ones that need work on the canvas are checked separately.
    bool tab = false;
    bool work = false;
    bool keepTabOnClose = false;  // the user cancels the save question
    bool locked = false;
    // picCount and importImageLimit read these two. importNote uses them to choose the note the
    // import row shows.
    int pictures = 0;
    int limit = 0;
    // local is the version code the help menu compares with newest. With newest at 0 the update
    // note stays hidden; helpMenu sets newest to 11, above 10, and the note appears.
    quint32 local = 10;
    quint32 newest = 0;

    bool hasCurrentTab() const override { return tab; }
    // When keepTabOnClose is set, tab stays true, as it would after a cancelled save question.
    // Otherwise closing leaves no current tab.
    void closeCurrent() override {
        calls << "closeCurrent";
        if (!keepTabOnClose) {
            tab = false;
        }
    }
    void open() override { calls << "open"; }
    void openFile(const QString& path) override { calls << "openFile " + path; }
    void recoverDraft(const QString& id) override { calls << "recoverDraft " + id; }
    void saveCurrent() override { calls << "saveCurrent"; }
    void saveCurrentAs() override { calls << "saveCurrentAs"; }
    void exportAs(const QString& format) override { calls << "export " + format; }
    void importPicture() override { calls << "import"; }
    bool hasWork() const override { return work; }
    int picCount() const override { return pictures; }
    int importImageLimit() const override { return limit; }
    bool isLayerOptLocked() const override { return locked; }
    // The kind is recorded as a number. flipsNeedWork checks the order 0 to 4 that the bar's
    // entries and flip methods produce.
    void flipCanvas(int kind) override { calls << QStringLiteral("flip %1").arg(kind); }
    void layerCommand(LayerCommand c) override { calls << QStringLiteral("layer %1").arg(int(c)); }
    void newDraft() override { calls << "newDraft"; }
    void imageSize() override { calls << "imageSize"; }
    void canvasSize() override { calls << "canvasSize"; }
    void filter(int type) override { calls << QStringLiteral("filter %1").arg(type); }
    void feedback() override { calls << "feedback"; }
    void settings() override { calls << "settings"; }
    void systemInfo() override { calls << "systemInfo"; }
    void about() override { calls << "about"; }
    void checkUpgrade() override { calls << "checkUpgrade"; }
    quint32 versionCode() const override { return local; }
    quint32 updateVersionCode() const override { return newest; }
};

// Gives the row widget only when the action is a QWidgetAction whose default widget is a
// UIMenuItem. It gives nullptr for the plain actions a menu holds before its rows are made, and
// the tests rely on that to tell whether rows exist.
UIMenuItem* rowOf(QAction* action) {
    auto* widgetAction = qobject_cast<QWidgetAction*>(action);
    return widgetAction ? qobject_cast<UIMenuItem*>(widgetAction->defaultWidget()) : nullptr;
}

// The rows of a menu: "-" for a separator, else the text, with the shown key
// text after a tab.
QStringList rows(QMenu* menu) {
    QStringList out;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            out << "-";
            continue;
        }
        QString text = action->text();
        if (UIMenuItem* row = rowOf(action)) {
            // The key text comes from a child label named "shortcuts". A row without that label
            // gets no tab part, so a key that is bound but not shown leaves the text plain.
            if (auto* key = row->findChild<QLabel*>(QStringLiteral("shortcuts"))) {
                text += "\t" + key->text();
            }
        }
        out << text;
    }
    return out;
}

// Returns the first action whose text matches exactly, or nullptr. The tests use the result at
// once, so a renamed entry stops the test at that point.
QAction* find(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

// The menus of the bar, read without the bar's accessors (which make the
// rows).
QList<QMenu*> topMenus(QMenuBar* bar) {
    QList<QMenu*> out;
    // Reads the bar's own action list, so listing the menus does not make any rows.
    for (QAction* a : bar->actions()) {
        out << a->menu();
    }
    return out;
}

// How many entries of `menu` have their row widget.
int rowWidgets(QMenu* menu) {
    // Counts only actions that already carry a UIMenuItem. A count of 0 means the menu still holds
    // plain actions.
    int n = 0;
    for (QAction* action : menu->actions()) {
        n += rowOf(action) ? 1 : 0;
    }
    return n;
}

// Opens and closes the menu, as the user does before choosing.
void showAndHide(QMenu* menu) {
    // Showing the menu lets whatever the bar does on show run, such as filling the recent list and
    // the notes. QVERIFY inside this helper returns only from the helper, so a failure is recorded
    // but the calling test keeps going.
    menu->popup(QPoint(100, 100));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    menu->hide();
}

}  // namespace

// Each test gets a new main window and bar from init. The Setting and Shortcuts singletons live
// across tests, so init puts back every part of them that the tests change.
class TestZovMenuBar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The data home and the cache dir point into one temporary directory for the whole run. The
    // app style is applied once, before any bar exists.
    void initTestCase() {
        QVERIFY(home_.isValid());
        freshDataHome(home_);
        UI::applyAppStyle();
        Setting::instance()->runTime.cacheDir = home_.path();
    }

    void init() {
        // The settings and the default keys are reset before the bar is built, so the new bar
        // starts in personal shape with the default keys.
        Setting* s = Setting::instance();
        if (s->team.inTeamMode) {
            s->team.endTeamMode();
        }
        s->menu.recentOpens.clear();
        s->menu.animationShown = false;
        s->runTime.isAnimationPlaying = false;
        const Shortcuts defaults;
        Shortcuts::instance()->assign(defaults);
        // Assigning a new FakeActions clears calls and every flag in place. actions_ keeps its
        // address, so the pointer handed to the bar on the next line stays valid.
        actions_ = FakeActions();
        // Resetting the window deletes the previous one and, with it, the previous bar it owned
        // through setMenuBar.
        window_.reset(new QMainWindow);
        bar_ = new ZovMenuBar(&actions_);
        window_->setMenuBar(bar_);
        window_->resize(800, 400);
    }

    void cleanup() {
        // Deleting the window also deletes bar_, so the raw pointer is cleared to keep it from
        // being used after the test.
        window_.reset();
        bar_ = nullptr;
    }

    void personalShape() {
        // The bar's fixed height, checked before any menu is opened.
        QCOMPARE(bar_->height(), 32);
        QStringList titles;
        for (QAction* a : bar_->actions()) {
            titles << a->text();
        }
        QCOMPARE(titles, QStringList({"文件", "图像", "图层", "滤镜", "窗口", "帮助"}));
        QCOMPARE(rows(bar_->fileMenu()),
                 QStringList({"新建...\tCtrl+N", "打开...\tCtrl+O", "最近打开", "-", "关闭\tCtrl+W",
                              "保存\tCtrl+S", "另存为\tCtrl+Shift+S", "-", "导出", "导入", "-",
                              "退出"}));
        QCOMPARE(rows(bar_->imageMenu()),
                 QStringList({"图像大小\tCtrl+Alt+I", "画布大小\tCtrl+Alt+C", "水平翻转画布",
                              "垂直翻转画布"}));
        QCOMPARE(rows(bar_->layerMenu()),
                 QStringList({"新建图层\tCtrl+Shift+N", "复制图层\tCtrl+J", "-", "删除图层\tDel",
                              "清除图层\tCtrl+Q", "向下合并图层\tCtrl+E", "-", "自由变换\tCtrl+T",
                              "-", "水平翻转图层", "垂直翻转图层", "-", "重命名图层"}));
        QCOMPARE(
            rows(bar_->windowMenu()),
            QStringList({"导航器", "-", "颜色与画笔面板显示在右边", "导航器与图层面板显示在右边",
                         "颜色面板显示在画笔上面", "-", "动画时间轴"}));
        QCOMPARE(rows(bar_->helpMenu()),
                 QStringList({"问题反馈", "键盘快捷键", "设置", "-", "系统信息", "关于", "更新"}));
        // The flip and the hue filter bind their keys without showing them;
        // colour balance has no key of its own.
        QCOMPARE(find(bar_->imageMenu(), "水平翻转画布")->shortcut(), QKeySequence("H"));
        QCOMPARE(find(bar_->filterMenu(), "色相/饱和度/明度/对比度")->shortcut(),
                 QKeySequence("Ctrl+U"));
        QVERIFY(find(bar_->filterMenu(), "色彩平衡")->shortcut().isEmpty());
        // Counting all actions includes the two separators, so the total is 15.
        QCOMPARE(bar_->filterMenu()->actions().size(), 15);  // 13 filters, 2 separators
    }

    void roomShape() {
        Setting* s = Setting::instance();
        // The user id 7 differs from the owner 8, so the room shape here is the member's shape,
        // without "关闭房间".
        s->user.id = 7;
        s->team.currOwnerId = 8;
        s->team.beginTeamMode();
        QCOMPARE(rows(bar_->fileMenu()),
                 QStringList({"退出房间", "保存为私人草稿", "-", "导出", "-", "退出"}));
        // In a room the file menu has no recent submenu, and the accessor returns nullptr.
        QVERIFY(bar_->recentMenu() == nullptr);
        QCOMPARE(rows(bar_->imageMenu()), QStringList({"水平翻转画布", "垂直翻转画布"}));
        // Five window rows in a room against seven in personal shape, as checked again after
        // leaving.
        QCOMPARE(rows(bar_->windowMenu()).size(), 5);
        QStringList formats;
        for (QAction* a : bar_->exportMenu()->actions()) {
            formats << a->text();
        }
        QCOMPARE(formats, QStringList({"PNG", "JPG", "PSD"}));

        // The owner changes to this user: "关闭房间" appears at once.
        s->team.currOwnerId = 7;
        // Only the signal is emitted here. The file menu is rebuilt from it, with no call to begin
        // team mode again.
        Q_EMIT s->team.masterChanged();
        QCOMPARE(rows(bar_->fileMenu()).mid(0, 3),
                 QStringList({"退出房间", "关闭房间", "保存为私人草稿"}));

        // Leaving asks first; accepted, the work area is asked to leave.
        QSignalSpy exit(&s->team, &setting::Team::prepareExitRoom);
        ModalAnswerer answer;
        QString question;
        // The question box is modal and is read inside the callback. question is already set when
        // trigger returns, so the plain QCOMPARE after it needs no waiting.
        answer.arm("ok", 5000,
                   [&](QWidget* box) { question = box->findChild<QLabel*>("lb-14-4-2")->text(); });
        find(bar_->fileMenu(), "关闭房间")->trigger();
        QCOMPARE(question,
                 QStringLiteral(
                     "关闭房间后不能再进入此房间，请确认是否做好保存工作。确定现在关闭房间吗？"));
        // The leave signal may arrive after trigger returns, hence QTRY. Its first argument must
        // be true.
        QTRY_COMPARE(exit.count(), 1);
        QCOMPARE(exit.first().first().toBool(), true);

        s->team.endTeamMode();
        // Ending team mode gives back the personal rows at once, including the recent entry's
        // surroundings and all seven window rows.
        QCOMPARE(rows(bar_->fileMenu()).first(), QStringLiteral("新建...\tCtrl+N"));
        QCOMPARE(rows(bar_->windowMenu()).size(), 7);
        QCOMPARE(rows(bar_->imageMenu()).size(), 4);
    }

    // Until a menu is first opened it holds plain actions, and the keys of
    // its entries work from the start.
    void keysWorkBeforeTheRowsAreMade_data() {
        // Each row pairs a key with the one call that key must cause. The layer and filter numbers
        // are the values the bar passes to FakeActions.
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("call");
        QTest::newRow("new") << QKeySequence("Ctrl+N") << "newDraft";
        QTest::newRow("open") << QKeySequence("Ctrl+O") << "open";
        QTest::newRow("close") << QKeySequence("Ctrl+W") << "closeCurrent";
        QTest::newRow("save") << QKeySequence("Ctrl+S") << "saveCurrent";
        QTest::newRow("save as") << QKeySequence("Ctrl+Shift+S") << "saveCurrentAs";
        QTest::newRow("image size") << QKeySequence("Ctrl+Alt+I") << "imageSize";
        QTest::newRow("canvas size") << QKeySequence("Ctrl+Alt+C") << "canvasSize";
        QTest::newRow("flip") << QKeySequence("H") << "flip 0";
        QTest::newRow("new layer") << QKeySequence("Ctrl+Shift+N") << "layer 0";
        QTest::newRow("merge down") << QKeySequence("Ctrl+E") << "layer 4";
        QTest::newRow("hue") << QKeySequence("Ctrl+U") << "filter 2";
    }
    void keysWorkBeforeTheRowsAreMade() {
        QFETCH(QKeySequence, key);
        QFETCH(QString, call);
        // With both work and tab set, no guard stops the command, so the only outcome left to
        // check is whether the key reached it.
        actions_.work = true;
        actions_.tab = true;
        // Shortcuts fire from the active main window, so the test waits until the window is really
        // active before pressing.
        window_->show();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        for (QMenu* menu : topMenus(bar_)) {
            // Every menu must already hold its actions, but none of them may have a row widget
            // yet.
            QVERIFY(!menu->actions().isEmpty());
            QCOMPARE(rowWidgets(menu), 0);
        }
        QTest::keySequence(window_.get(), key);
        // Key delivery may be handled after keySequence returns, so the list is polled until it
        // matches.
        QTRY_COMPARE(actions_.calls, QStringList({call}));
        // The key did not need the rows.
        for (QMenu* menu : topMenus(bar_)) {
            QCOMPARE(rowWidgets(menu), 0);
        }
    }

    // Opened for the first time with a click on its title, a menu shows all
    // its rows, laid out as in a menu made at once.
    void rowsMadeAsAMenuFirstOpens() {
        FakeActions otherActions;
        QMainWindow other;
        // The reference bar's accessors make its rows at once. Its menus then serve as the layout
        // that a menu made on first open must match.
        auto* reference = new ZovMenuBar(&otherActions);
        other.setMenuBar(reference);
        const QList<CustomMenu*> made = {reference->fileMenu(),   reference->imageMenu(),
                                         reference->layerMenu(),  reference->filterMenu(),
                                         reference->windowMenu(), reference->helpMenu()};
        window_->show();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        const QList<QAction*> titles = bar_->actions();
        QCOMPARE(titles.size(), made.size());
        for (int i = 0; i < titles.size(); ++i) {
            QMenu* menu = titles.at(i)->menu();
            QCOMPARE(rowWidgets(menu), 0);
            // A click on the centre of the title opens the menu the way a user does, without
            // calling any of the bar's accessors.
            QTest::mouseClick(bar_, Qt::LeftButton, {},
                              bar_->actionGeometry(titles.at(i)).center());
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            QCOMPARE(rows(menu), rows(made.at(i)));
            // The lazily filled menu must take the same size as the size hint of the menu made at
            // once.
            QCOMPARE(menu->size(), made.at(i)->sizeHint());
            for (QAction* action : menu->actions()) {
                if (action->isSeparator()) {
                    continue;
                }
                UIMenuItem* row = rowOf(action);
                QVERIFY2(row, qPrintable(action->text()));
                QVERIFY(row->isVisible());
                QVERIFY(menu->rect().contains(row->geometry()));
                // Each key is compared with the reference entry that has the same text. Making the
                // rows must not drop or change a binding.
                QCOMPARE(action->shortcut(), find(made.at(i), action->text())->shortcut());
            }
            // Hiding the menu before the next title keeps each click opening exactly one menu.
            menu->hide();
        }
    }

    // A check mark that followed its switch before the menu's rows were made
    // is the row's mark.
    void marksFollowedBeforeTheRowsAreMade() {
        Setting* s = Setting::instance();
        // The switch is flipped and signalled before windowMenu() is called. That accessor then
        // makes the rows, which must show the mark the plain action already had.
        s->menu.animationShown = true;
        Q_EMIT s->menu.animationChanged();
        QAction* timeline = find(bar_->windowMenu(), "动画时间轴");
        QVERIFY(timeline->isChecked());
        QCOMPARE(rowOf(timeline)->checkIconPath(), QStringLiteral(":/rc/svgs/xuanzhong.svg"));
        s->menu.animationShown = false;
        Q_EMIT s->menu.animationChanged();
        QVERIFY(!timeline->isChecked());
    }

    // Changed keys and a room while the rows are not made: the rows made
    // later show the new shape and keys.
    void changesBeforeTheRowsAreMade() {
        // This changes the save key while no file menu row exists. The row made later on must read
        // Ctrl+Alt+S.
        Shortcuts::instance()->setKeys(Shortcuts::FileSave, Qt::Key_Control, Qt::Key_Alt, 0x53, 0);
        // The first top menu, the file menu, must still have no rows after the key change.
        QCOMPARE(rowWidgets(topMenus(bar_).first()), 0);
        QCOMPARE(rows(bar_->fileMenu()).at(5), QStringLiteral("保存\tCtrl+Alt+S"));
        Setting* s = Setting::instance();
        s->user.id = 7;
        s->team.currOwnerId = 7;
        s->team.beginTeamMode();
        // Entering the room must not make the image menu's rows either. They are made only by the
        // imageMenu() call below.
        QCOMPARE(rowWidgets(topMenus(bar_).at(1)), 0);
        QCOMPARE(rows(bar_->imageMenu()), QStringList({"水平翻转画布", "垂直翻转画布"}));
        QCOMPARE(rows(bar_->fileMenu()),
                 QStringList({"退出房间", "关闭房间", "保存为私人草稿", "-", "导出", "-", "退出"}));
    }

    void exitEntryAsksToQuit() {
        // The exit entry asks to quit through this runTime signal and calls nothing in
        // FakeActions.
        QSignalSpy quit(&Setting::instance()->runTime, &setting::RunTime::exitApp);
        find(bar_->fileMenu(), "退出")->trigger();
        QTRY_COMPARE(quit.count(), 1);
    }

    void emptyRecentList() {
        // The recent submenu is filled when the file menu is shown, so the file menu is opened
        // first.
        showAndHide(bar_->fileMenu());
        const QList<QAction*> recent = bar_->recentMenu()->actions();
        QCOMPARE(rows(bar_->recentMenu()), QStringList({"无", "-", "清除最近的文件列表"}));
        // With no recent entries, a disabled "无" row stands in their place above the clear entry.
        QVERIFY(!recent.first()->isEnabled());
        QCOMPARE(rowOf(recent.first())->kind(), 4);
        QCOMPARE(rowOf(recent.first())->widthClass(), 0x10000);
    }

    void recentEntriesOpenAndClear() {
        Setting* s = Setting::instance();
        // The first entry is listed under its file name and carries a "file" property. The second,
        // whose last field is true, is listed under the draft label and carries a "draft"
        // property.
        s->menu.recentOpens = {{"/works/a.zov", 2, false}, {"d-123", 1, true}};
        QSignalSpy refreshed(&s->menu, &setting::Menu::refreshRecentOpens);
        showAndHide(bar_->fileMenu());
        QMenu* recent = bar_->recentMenu();
        QCOMPARE(rows(recent), QStringList({"a.zov", "未保存的草稿", "-", "清除最近的文件列表"}));
        QCOMPARE(recent->actions().at(0)->property("file").toString(),
                 QStringLiteral("/works/a.zov"));
        QCOMPARE(recent->actions().at(1)->property("draft").toString(), QStringLiteral("d-123"));
        recent->actions().at(0)->trigger();
        recent->actions().at(1)->trigger();
        QCOMPARE(actions_.calls, QStringList({"openFile /works/a.zov", "recoverDraft d-123"}));

        // Clearing empties the setting and emits refreshRecentOpens once. The rows may be rebuilt
        // after that, so the final check polls.
        find(recent, "清除最近的文件列表")->trigger();
        QVERIFY(s->menu.recentOpens.isEmpty());
        QCOMPARE(refreshed.count(), 1);
        QTRY_COMPARE(rows(recent), QStringList({"无", "-", "清除最近的文件列表"}));
    }

    void exportFormatsFollowTimeline() {
        showAndHide(bar_->fileMenu());
        // Without the timeline the export menu holds the three still-image formats.
        QCOMPARE(bar_->exportMenu()->actions().size(), 3);
        // No signal is emitted here. The two extra formats come only from reopening the file menu,
        // which rebuilds the export list on show.
        Setting::instance()->menu.animationShown = true;
        showAndHide(bar_->fileMenu());
        QStringList formats;
        for (QAction* a : bar_->exportMenu()->actions()) {
            formats << a->text() + " " + rowOf(a)->secondLabel()->text();
        }
        QCOMPARE(formats, QStringList({"PNG 无损压缩，支持透明效果", "JPG 有损压缩，占用空间小",
                                       "PSD 保留图层，支持psd.sai打开",
                                       "MP4 一种视频格式，品质较高", "GIF 动态图片，体积较小"}));
        find(bar_->exportMenu(), "GIF")->trigger();
        // The format handed to exportAs is the lower-case name, not the row text.
        QCOMPARE(actions_.calls, QStringList({"export gif"}));
    }

    void importNote_data() {
        QTest::addColumn<bool>("tab");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("note");
        // The note is the limit minus the count in parentheses: 20 - 5 = 15 gives "(15)". A
        // reached limit, a limit of 0 or no open tab gives no note.
        QTest::newRow("room left") << true << 20 << 5 << "(15)";
        QTest::newRow("limit reached") << true << 20 << 20 << "";
        QTest::newRow("no limit") << true << 0 << 0 << "";
        QTest::newRow("no work") << false << 20 << 0 << "";
    }
    void importNote() {
        QFETCH(bool, tab);
        QFETCH(int, limit);
        QFETCH(int, count);
        actions_.tab = tab;
        actions_.limit = limit;
        actions_.pictures = count;
        showAndHide(bar_->fileMenu());
        QLabel* label = rowOf(find(bar_->fileMenu(), "导入"))->secondLabel();
        // Visibility is taken relative to the parent, because the menu is hidden again by the time
        // the label is read. A hidden label counts as an empty note.
        QTEST(label->isVisibleTo(label->parentWidget()) ? label->text() : QString(), "note");
    }

    // The open work stays until the new-draft dialog makes the new one
    // (the work area closes it then, with its save question).
    void newWorkAsksForTheDraftBeforeClosing() {
        actions_.tab = true;
        // Even with a tab open, only newDraft is called. closeCurrent does not run here.
        find(bar_->fileMenu(), "新建...")->trigger();
        QCOMPARE(actions_.calls, QStringList({"newDraft"}));
    }

    void timelineRow() {
        Setting* s = Setting::instance();
        QAction* timeline = find(bar_->windowMenu(), "动画时间轴");
        QSignalSpy changed(&s->menu, &setting::Menu::animationChanged);
        // Triggering the unchecked row turns the timeline on, emits animationChanged once and
        // gives the row its check icon.
        timeline->trigger();
        QVERIFY(s->menu.animationShown);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(rowOf(timeline)->checkIconPath(), QStringLiteral(":/rc/svgs/xuanzhong.svg"));

        // Unchecking while the preview plays keeps it, and says why.
        s->runTime.isAnimationPlaying = true;
        actions_.tab = true;
        ModalAnswerer answer;
        QString said;
        answer.arm("ok", 5000,
                   [&](QWidget* box) { said = box->findChild<QLabel*>("lb-14-4-2")->text(); });
        // While the preview plays and a tab is open, the trigger shows the message and leaves both
        // the check and the setting on.
        timeline->trigger();
        QCOMPARE(said, QStringLiteral("请先停止播放动画！"));
        QVERIFY(timeline->isChecked());
        QVERIFY(s->menu.animationShown);

        // The row follows the switch when someone else changes it.
        s->runTime.isAnimationPlaying = false;
        s->menu.animationShown = false;
        // A change made elsewhere, with its signal, unchecks the row without any trigger.
        Q_EMIT s->menu.animationChanged();
        QVERIFY(!timeline->isChecked());
    }

    void layoutSwitches() {
        Setting* s = Setting::instance();
        // init does not reset this layout flag, so the test compares against whatever value it
        // starts with.
        const bool before = s->menu.colorTopOfBrush;
        QSignalSpy layout(&s->menu, &setting::Menu::panelLayoutChanged);
        QAction* row = find(bar_->windowMenu(), "颜色面板显示在画笔上面");
        QCOMPARE(row->isChecked(), before);
        row->trigger();
        QCOMPARE(s->menu.colorTopOfBrush, !before);
        QCOMPARE(layout.count(), 1);
    }

    void layerGuards_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("says");
        // says marks the entries that show the selection message while the layer is locked. The
        // other entries refuse silently, and no modal box opens at all.
        QTest::newRow("new") << "新建图层" << true;
        QTest::newRow("delete") << "删除图层" << false;
        QTest::newRow("transform") << "自由变换" << false;
        QTest::newRow("flip v") << "垂直翻转图层" << false;
        QTest::newRow("flip h") << "水平翻转图层" << true;
        QTest::newRow("rename") << "重命名图层" << true;
    }
    void layerGuards() {
        QFETCH(QString, entry);
        QFETCH(bool, says);
        actions_.work = true;
        actions_.locked = true;
        QAction* action = find(bar_->layerMenu(), entry);
        {
            // Each ModalAnswerer lives in its own block, so the first is gone before the second is
            // armed for the animation check.
            ModalAnswerer answer;
            QString said;
            answer.arm("ok", 2000,
                       [&](QWidget* box) { said = box->findChild<QLabel*>("lb-14-4-2")->text(); });
            action->trigger();
            QCOMPARE(answer.answered(), says);
            QCOMPARE(said, says ? QStringLiteral("请先完成选区操作！") : QString());
            QVERIFY(actions_.calls.isEmpty());
        }
        // The animation guard comes first.
        Setting::instance()->menu.animationShown = true;
        Setting::instance()->runTime.isAnimationPlaying = true;
        {
            ModalAnswerer answer;
            QString said;
            answer.arm("ok", 2000,
                       [&](QWidget* box) { said = box->findChild<QLabel*>("lb-14-4-2")->text(); });
            action->trigger();
            QCOMPARE(said, QStringLiteral("请先停止播放动画！"));
        }
        Setting::instance()->runTime.isAnimationPlaying = false;
        actions_.locked = false;
        // With both guards cleared, exactly one layer command reaches FakeActions.
        action->trigger();
        QCOMPARE(actions_.calls.size(), 1);
        QVERIFY(actions_.calls.first().startsWith("layer "));
    }

    void flipsNeedWork() {
        find(bar_->imageMenu(), "水平翻转画布")->trigger();
        // Without work, neither the menu entry nor the bar's own flip method calls anything.
        bar_->flipCanvas();
        QVERIFY(actions_.calls.isEmpty());
        actions_.work = true;
        find(bar_->imageMenu(), "水平翻转画布")->trigger();
        find(bar_->imageMenu(), "垂直翻转画布")->trigger();
        bar_->flipCW90Canvas();
        bar_->flipCCW90Canvas();
        bar_->flipCanvas();
        // The horizontal entry, the vertical entry, the two 90-degree turns and flipCanvas give
        // kinds 0 to 4 in that order.
        QCOMPARE(actions_.calls, QStringList({"flip 0", "flip 1", "flip 2", "flip 3", "flip 4"}));
    }

    void filterTypes() {
        for (QAction* a : bar_->filterMenu()->actions()) {
            if (!a->isSeparator()) {
                a->trigger();
            }
        }
        // The menu order maps to these type numbers. The first entry, bound to Ctrl+U, is type 2,
        // then type 12, then 0, 1 and 3 to 11.
        QCOMPARE(actions_.calls.join(','),
                 QStringLiteral("filter 2,filter 12,filter 0,filter 1,filter 3,filter 4,filter "
                                "5,filter 6,filter 7,filter 8,filter 9,filter 10,filter 11"));
    }

    void helpMenu() {
        // The row is fetched once, before either showing. The same widget must still be there and
        // updated after the menu is shown again.
        UIMenuItem* update = rowOf(find(bar_->helpMenu(), "更新"));
        showAndHide(bar_->helpMenu());
        QVERIFY(!update->secondLabel()->isVisibleTo(update));
        actions_.newest = 11;
        showAndHide(bar_->helpMenu());
        QVERIFY(update->secondLabel()->isVisibleTo(update));
        QCOMPARE(update->secondLabel()->text(), QStringLiteral("发现新版本"));
        find(bar_->helpMenu(), "更新")->trigger();
        QCOMPARE(actions_.calls, QStringList({"checkUpgrade"}));

        // Settings refuse while a work is open.
        actions_.calls.clear();
        actions_.tab = true;
        ModalAnswerer answer;
        QString said;
        answer.arm("ok", 5000,
                   [&](QWidget* box) { said = box->findChild<QLabel*>("lb-14-4-2")->text(); });
        // With a tab open, settings shows the message and calls nothing. Once tab is cleared, the
        // same entry calls settings.
        find(bar_->helpMenu(), "设置")->trigger();
        QCOMPARE(said, QStringLiteral("请关闭所有作品后再更改设置！"));
        QVERIFY(actions_.calls.isEmpty());
        actions_.tab = false;
        find(bar_->helpMenu(), "设置")->trigger();
        QCOMPARE(actions_.calls, QStringList({"settings"}));
    }

    void shortcutsDialogFromHelpMenu() {
        ModalAnswerer answer;
        // Cancelling shows that a modal opened, and answeredClass names which dialog it was.
        answer.arm("cancel");
        find(bar_->helpMenu(), "键盘快捷键")->trigger();
        QVERIFY(answer.answered());
        QCOMPARE(answer.answeredClass(), QStringLiteral("UIShortcutsDialog"));
    }

    // A changed key rebuilds the menu that binds it, and the new key works
    // from the main window at once.
    void keyChangeRebinds() {
        actions_.work = true;
        window_->show();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        // F8 is bound to the horizontal canvas flip. That entry binds its key without showing it,
        // so the row text stays plain.
        Shortcuts::instance()->setKeys(Shortcuts::FlipCanvasHorizontal, Qt::Key_F8, 0, 0, 0);
        QAction* flip = find(bar_->imageMenu(), "水平翻转画布");
        QCOMPARE(flip->shortcut(), QKeySequence(Qt::Key_F8));
        QCOMPARE(rows(bar_->imageMenu()).at(2), QStringLiteral("水平翻转画布"));
        QTest::keyClick(window_.get(), Qt::Key_F8);
        QTRY_COMPARE(actions_.calls, QStringList({"flip 0"}));

        Shortcuts::instance()->setKeys(Shortcuts::FileSave, Qt::Key_Control, Qt::Key_Alt, 0x53, 0);
        QCOMPARE(rows(bar_->fileMenu()).at(5), QStringLiteral("保存\tCtrl+Alt+S"));
        // The second key works as well, and the calls pile up after the flip because calls is not
        // cleared in between.
        QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
        QTRY_COMPARE(actions_.calls, QStringList({"flip 0", "saveCurrent"}));
    }

private:
    // One temporary directory serves as data home and cache dir for the whole run.
    QTemporaryDir home_;
    // A member rather than a local, so the pointer the bar keeps stays valid until cleanup deletes
    // the bar.
    FakeActions actions_;
    std::unique_ptr<QMainWindow> window_;
    // Owned by window_ through setMenuBar, never deleted here.
    ZovMenuBar* bar_ = nullptr;
};

// Creates the QApplication that the widgets and the modal boxes need, then runs every private
// slot, with init and cleanup around each one.
QTEST_MAIN(TestZovMenuBar)
#include "tst_zov_menu_bar.moc"
