/*
 * Exercises the tool registry Tools: its ten buttons, a stack of twelve toolbar slots whose bars
 * are built on first use, switching with current and previous tool tracking, and how each switch
 * is passed to a work target. FakeWork acts as the ToolWorkTarget, recording every mode request
 * and abandon confirmation in order and refusing the modes it is told to. RecordingBar logs
 * onEnter, onLeave and team-mode calls into a list the test owns, so a test can check the order in
 * which the registry calls these hooks. Each test builds its own Tools. initTestCase runs first
 * and points XDG_DATA_HOME at a temporary directory that is removed with the test object.
 */
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "foundation/setting.h"
#include "ui/kit/image_widget.h"
#include "ui/kit/radio_group.h"
#include "ui/toolbars/tool_rules.h"
#include "ui/toolbars/tool_work_target.h"
#include "ui/toolbars/toolbar.h"
#include "ui/toolbars/toolbar_eraser.h"
#include "ui/toolbars/toolbar_mirror.h"
#include "ui/toolbars/tools.h"

namespace {

// A work that records what the registry asked and refuses the listed modes.
class FakeWork : public ToolWorkTarget {
public:
    // hasCurrentWork answers with this flag; engineCalls sets it false to check that the registry
    // asks nothing without an open work.
    bool open = true;
    // Mode numbers that setWorkMode answers false for; the request is still logged first.
    QList<int> refusedModes;
    // When true, confirmAbandonOperation logs "confirm" and then answers false.
    bool refuseAbandon = false;
    // Every request in arrival order: "mode N", "mode N unconfirmed" when confirmFirst is false,
    // or "confirm". Tests compare the whole list.
    QStringList calls;

    bool hasCurrentWork() override { return open; }
    // Logs before deciding, so a refused mode still shows up in calls, as refusalPutsTheCheckBack
    // expects with "mode 5".
    bool setWorkMode(int mode, bool confirmFirst) override {
        calls << QStringLiteral("mode %1%2").arg(mode).arg(confirmFirst ? "" : " unconfirmed");
        return !refusedModes.contains(mode);
    }
    bool confirmAbandonOperation() override {
        calls << QStringLiteral("confirm");
        return !refuseAbandon;
    }
};

// A bar that records the calls it gets and can switch on by itself, as the
// text bar does when its dialog is cancelled.
class RecordingBar : public Toolbar {
public:
    // Passes an empty icon path to Toolbar. tools_ lets onEnter call back into the registry, and
    // log_ points at a list owned by the test.
    RecordingBar(Tools* tools, QStringList* log, const QString& name)
        : Toolbar(name, QString()), tools_(tools), log_(log), name_(name) {}
    // When set, onEnter calls switchToPrevious at once, which nests a switch inside the one that
    // is entering this bar.
    bool backOnEnter = false;

    // Logs "name enter previous" with the numeric id, e.g. "text enter 2" when entered from the
    // brush, which is id 2.
    void onEnter(Tool::ToolId previous) override {
        *log_ << QStringLiteral("%1 enter %2").arg(name_).arg(previous);
        if (backOnEnter) {
            tools_->switchToPrevious();
        }
    }
    void onLeave(Tool::ToolId next) override {
        *log_ << QStringLiteral("%1 leave %2").arg(name_).arg(next);
    }
    // personal is logged as 0 or 1; teamModeHidesTheTextButton expects "shape team 0".
    void enterTeamMode(bool personal) override {
        *log_ << QStringLiteral("%1 team %2").arg(name_).arg(personal);
    }

private:
    Tools* tools_;
    QStringList* log_;
    QString name_;
};

// Returns the index in buttons() of the one checked button, or -1 when none is checked. Right
// after start it is 0, the brush button.
int checkedButton(Tools& tools) {
    int checked = -1;
    for (int i = 0; i < tools.buttons().size(); ++i) {
        if (tools.buttons()[i]->isChecked()) {
            // Two checked buttons would be a fault: report an impossible index.
            checked = checked == -1 ? i : 100;
        }
    }
    return checked;
}

}  // namespace

// Registers QList<int> so it can be a QTest data column, as the steps column of sequences_data is.
Q_DECLARE_METATYPE(QList<int>)

class TstTools : public QObject {
    Q_OBJECT

    QTemporaryDir home_;

private Q_SLOTS:
    void initTestCase() {
        // Stops the run early if the temporary directory could not be made, before the environment
        // variable is pointed at it.
        QVERIFY(home_.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(home_.path()));
    }

    void startsWithTheBrush() {
        Tools tools;
        QCOMPARE(tools.currentTool(), Tool::Brush);
        QCOMPARE(tools.previousTool(), Tool::None);
        // Ten buttons but twelve stack slots, so some tools have a bar and no button; free
        // transform is one of them (see noButtonCheckedInTransformTools).
        QCOMPARE(tools.buttons().size(), 10);
        QCOMPARE(tools.toolbarStack()->count(), 12);
        QCOMPARE(tools.toolbarStack()->currentWidget(), tools.toolbar(Tool::Brush));
        QCOMPARE(checkedButton(tools), 0);
        // Button order by tool id, in the same numbering the data tables use (2 is the brush, 1
        // the selection), so the brush is first and checked index 0.
        const QList<int> ids = {2, 6, 4, 1, 3, 5, 7, 8, 9, 10};
        for (int i = 0; i < ids.size(); ++i) {
            QPushButton* b = tools.buttons()[i];
            QCOMPARE(b->property("toolid").toInt(), ids[i]);
            QCOMPARE(b->size(), QSize(30, 30));
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
            QVERIFY2(!b->icon().isNull(), "every tool button shows its icon");
        }
    }

    // Only the brush's bar is made with the registry; each other bar is made
    // when first asked for, in its own place of the stack, and all of them
    // by buildAllToolbars.
    void barsMadeOnFirstUse() {
        Tools tools;
        QStackedWidget* stack = tools.toolbarStack();
        // Counts slots that hold a real Toolbar. Unbuilt slots hold some other widget, so this
        // count rises while stack->count() stays 12.
        auto madeBars = [stack] {
            int made = 0;
            for (int i = 0; i < stack->count(); ++i) {
                made += qobject_cast<Toolbar*>(stack->widget(i)) ? 1 : 0;
            }
            return made;
        };
        QCOMPARE(madeBars(), 1);
        Toolbar* brush = tools.toolbar(Tool::Brush);
        QCOMPARE(stack->currentWidget(), brush);
        Toolbar* eraser = tools.toolbar(Tool::Eraser);
        QVERIFY(qobject_cast<ToolbarEraser*>(eraser));
        // A second request returns the same bar and does not build another.
        QCOMPARE(tools.toolbar(Tool::Eraser), eraser);
        QCOMPARE(madeBars(), 2);
        QCOMPARE(stack->count(), 12);
        // The built bar takes the fixed index of its tool and replaces what was in that slot
        // instead of being appended, which keeps the count at 12.
        QCOMPARE(stack->indexOf(eraser), tool_rules::orderIndexOf(Tool::Eraser));
        QCOMPARE(stack->currentWidget(), brush);
        // switchTool builds the shape bar on demand and shows it.
        QVERIFY(tools.switchTool(Tool::Shape));
        QCOMPARE(stack->currentWidget(), tools.toolbar(Tool::Shape));
        QCOMPARE(stack->indexOf(tools.toolbar(Tool::Shape)), tool_rules::orderIndexOf(Tool::Shape));
        tools.buildAllToolbars();
        QCOMPARE(madeBars(), 12);
        QCOMPARE(stack->count(), 12);
        for (Tool::ToolId id : tool_rules::buttonOrder()) {
            QCOMPARE(stack->indexOf(tools.toolbar(id)), tool_rules::orderIndexOf(id));
            QCOMPARE(tools.toolbar(id)->iconPath(), Tools::iconPathOf(id));
        }
        // Tool::None has no bar, and toolbar returns null for it.
        QVERIFY(!tools.toolbar(Tool::None));
    }

    // A bar made during team mode is in team mode, as one made before it.
    void barMadeInTeamModeFollowsIt() {
        Tools tools;
        auto* before = qobject_cast<ToolbarEraser*>(tools.toolbar(Tool::Eraser));
        tools.enterTeamMode();
        auto* shape = tools.toolbar(Tool::Shape);
        // The eraser bar, built before team mode, hides its mirror control; the shape bar, built
        // during team mode, hides its own as well.
        QVERIFY(!before->mirror()->isVisibleTo(before));
        QVERIFY(!shape->findChild<ToolbarMirror*>()->isVisibleTo(shape));
        tools.enterPersonalMode();
        QVERIFY(shape->findChild<ToolbarMirror*>()->isVisibleTo(shape));
        // The leaf pen bar, built after personal mode is back, shows its mirror from the start.
        auto* leaf = tools.toolbar(Tool::LeafPen);
        QVERIFY(leaf->findChild<ToolbarMirror*>()->isVisibleTo(leaf));
    }

    // Sequences of switches: (tools switched to in order, then the expected
    // current and previous tool, and where switchToPrevious leads).
    void sequences_data() {
        // Tool ids used here: 1 selection, 2 brush, 4 leaf pen, 6 eraser, 8 text, 13 free
        // transform, 14 image import.
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<int>("previous");
        QTest::addColumn<int>("back");
        // After a plain switch from selection to free transform, the previous tool is the one just
        // left.
        QTest::newRow("selection then free transform") << QList<int>{1, 13} << 1 << 1;
        // Text is not kept as the previous tool: after brush, text, image import the previous tool
        // is still the brush (2), and going back lands there.
        QTest::newRow("text then image import") << QList<int>{8, 14} << 2 << 2;
        QTest::newRow("eraser then leaf pen") << QList<int>{6, 4} << 6 << 6;
        // The same holds when text is left for an ordinary tool: the previous tool stays the
        // brush.
        QTest::newRow("text then eraser") << QList<int>{8, 6} << 2 << 2;
    }
    void sequences() {
        QFETCH(QList<int>, steps);
        Tools tools;
        FakeWork work;
        tools.setWorkTarget(&work);
        for (int id : steps) {
            // Each step must succeed, since FakeWork refuses nothing here.
            QVERIFY(tools.switchTool(id));
        }
        QCOMPARE(tools.currentTool(), steps.last());
        QTEST(tools.previousTool(), "previous");
        // The spy is made after the steps, so it counts only the switch back, which must emit
        // switched exactly once.
        QSignalSpy switched(&tools, &Tools::switched);
        QVERIFY(tools.switchToPrevious());
        QTEST(tools.currentTool(), "back");
        QCOMPARE(switched.size(), 1);
    }

    void switchingToTheCurrentToolDoesNothing() {
        Tools tools;
        FakeWork work;
        tools.setWorkTarget(&work);
        QSignalSpy switched(&tools, &Tools::switched);
        // Asking for the tool that is already current returns false, emits nothing and makes no
        // call to the work.
        QVERIFY(!tools.switchTool(Tool::Brush));
        QVERIFY(switched.isEmpty());
        QVERIFY(work.calls.isEmpty());
    }

    void previousRightAfterStart() {
        Tools tools;
        FakeWork work;
        tools.setWorkTarget(&work);
        QWidget* bar = tools.toolbarStack()->currentWidget();
        QSignalSpy switched(&tools, &Tools::switched);
        // With no previous tool, switchToPrevious still succeeds and makes None current, emitting
        // -1. The brush bar stays shown, the brush button stays checked, and the work is asked
        // nothing.
        QVERIFY(tools.switchToPrevious());
        QCOMPARE(tools.currentTool(), Tool::None);
        QCOMPARE(switched.size(), 1);
        QCOMPARE(switched[0][0].toInt(), -1);
        QVERIFY(work.calls.isEmpty());
        QCOMPARE(tools.toolbarStack()->currentWidget(), bar);
        QCOMPARE(checkedButton(tools), 0);
    }

    // The user clicks the selection button while the work refuses to leave
    // its running operation: the tool stays, and 50 ms later the check is
    // back on the brush button.
    void refusalPutsTheCheckBack() {
        Tools tools;
        FakeWork work;
        // 5 is the mode the selection tool requests, per engineCalls_data.
        work.refusedModes = {5};
        tools.setWorkTarget(&work);
        QSignalSpy switched(&tools, &Tools::switched);
        // Button index 3 carries tool id 1, the selection.
        tools.buttons()[3]->click();
        QCOMPARE(tools.currentTool(), Tool::Brush);
        QCOMPARE(tools.previousTool(), Tool::None);
        QVERIFY(switched.isEmpty());
        QCOMPARE(work.calls, QStringList{QStringLiteral("mode 5")});
        QCOMPARE(checkedButton(tools), 3);  // the click moved it
        // The check is restored later, not inside click; QTRY polls for up to 1000 ms.
        QTRY_COMPARE_WITH_TIMEOUT(checkedButton(tools), 0, 1000);
        QCOMPARE(tools.toolbarStack()->currentWidget(), tools.toolbar(Tool::Brush));
    }

    void nothingToTransform() {
        Tools tools;
        FakeWork work;
        // 6 is the mode free transform requests, per engineCalls_data, so refusing it makes the
        // switch fail.
        work.refusedModes = {6};
        tools.setWorkTarget(&work);
        QVERIFY(tools.switchTool(Tool::Selection));
        QSignalSpy switched(&tools, &Tools::switched);
        QVERIFY(!tools.switchTool(Tool::FreeTransform));
        QCOMPARE(tools.currentTool(), Tool::Selection);
        QCOMPARE(tools.previousTool(), Tool::Brush);
        QVERIFY(switched.isEmpty());
        // Waits past the delay that puts a check back, then confirms the check stays on the
        // selection button, index 3.
        QTest::qWait(80);
        QCOMPARE(checkedButton(tools), 3);
        QCOMPARE(tools.toolbarStack()->currentWidget(), tools.toolbar(Tool::Selection));
    }

    void noButtonCheckedInTransformTools() {
        Tools tools;
        // No work target is set, so the switch only has to show the bar. Free transform has no
        // button, so no button is checked; clicking the eraser button (index 1) checks a button
        // again.
        QVERIFY(tools.switchTool(Tool::FreeTransform));
        QCOMPARE(checkedButton(tools), -1);
        QCOMPARE(tools.toolbarStack()->currentWidget(), tools.toolbar(Tool::FreeTransform));
        tools.buttons()[1]->click();
        QCOMPARE(tools.currentTool(), Tool::Eraser);
        QCOMPARE(checkedButton(tools), 1);
    }

    // The text bar going straight back from its onEnter: one signal, with
    // the brush, and the outer switch reports false.
    void nestedSwitchFromOnEnter() {
        Tools tools;
        QStringList log;
        auto* text = new RecordingBar(&tools, &log, QStringLiteral("text"));
        text->backOnEnter = true;
        tools.replaceToolbar(Tool::Text, text);
        tools.replaceToolbar(Tool::Brush, new RecordingBar(&tools, &log, QStringLiteral("brush")));
        QSignalSpy switched(&tools, &Tools::switched);
        // Entering text runs switchToPrevious from inside onEnter. The outer switchTool returns
        // false and only the inner switch emits, carrying the brush.
        QVERIFY(!tools.switchTool(Tool::Text));
        QCOMPARE(switched.size(), 1);
        QCOMPARE(switched[0][0].toInt(), int(Tool::Brush));
        QCOMPARE(tools.currentTool(), Tool::Brush);
        QCOMPARE(tools.toolbarStack()->currentWidget(), tools.toolbar(Tool::Brush));
        QCOMPARE(checkedButton(tools), 0);
        // Expected order: the brush leaves toward text (8), text enters from the brush (2), then
        // the nested switch calls onLeave and onEnter on the brush bar, both with 2. Text gets no
        // onLeave.
        QCOMPARE(log,
                 (QStringList{"brush leave 8", "text enter 2", "brush leave 2", "brush enter 2"}));
    }

    void engineCalls_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<QStringList>("calls");
        // Builds the expected log for a tool that makes one confirmed mode request.
        const auto mode = [](int m) { return QStringList{QStringLiteral("mode %1").arg(m)}; };
        QTest::newRow("hand") << 0 << mode(1);
        QTest::newRow("selection") << 1 << mode(5);
        QTest::newRow("brush") << 2 << mode(2);
        QTest::newRow("bucket") << 3 << mode(7);
        QTest::newRow("leaf pen") << 4 << mode(4);
        QTest::newRow("eyedropper") << 5 << mode(8);
        QTest::newRow("eraser") << 6 << mode(3);
        // Shape, text and id 11 ask once to abandon the running operation instead of requesting a
        // mode.
        QTest::newRow("shape") << 7 << QStringList{"confirm"};
        QTest::newRow("text") << 8 << QStringList{"confirm"};
        QTest::newRow("rotate") << 9 << mode(12);
        QTest::newRow("magnifier") << 10 << mode(14);
        QTest::newRow("11") << 11 << QStringList{"confirm"};
        // Ids 12 and 14, and the unknown id 99, cause no call at all.
        QTest::newRow("12") << 12 << QStringList{};
        QTest::newRow("free transform") << 13 << mode(6);
        QTest::newRow("image import") << 14 << QStringList{};
        QTest::newRow("unknown") << 99 << QStringList{};
    }
    void engineCalls() {
        QFETCH(int, tool);
        Tools tools;
        FakeWork work;
        tools.setWorkTarget(&work);
        // Every row answers true here, because FakeWork refuses nothing yet.
        QVERIFY(tools.applyToEngine(tool));
        QTEST(work.calls, "calls");
        // Without an open work nothing is asked and every switch succeeds.
        work.open = false;
        work.calls.clear();
        // Every mode in the table is refused and abandon is refused too, so a true result can only
        // mean the work was never asked.
        work.refusedModes = {1, 2, 3, 4, 5, 6, 7, 8, 12, 14};
        work.refuseAbandon = true;
        QVERIFY(tools.applyToEngine(tool));
        QVERIFY(work.calls.isEmpty());
    }

    void anotherWorkBecomesCurrent() {
        Tools tools;
        QStringList log;
        tools.replaceToolbar(Tool::Brush, new RecordingBar(&tools, &log, QStringLiteral("brush")));
        FakeWork work;
        tools.setWorkTarget(&work);
        QSignalSpy switched(&tools, &Tools::switched);
        // setCurrentWorkState applies the current tool, the brush, to the work again (mode 2) and
        // calls the brush bar's onEnter with -1 as previous, without emitting switched.
        tools.setCurrentWorkState();
        QCOMPARE(work.calls, QStringList{QStringLiteral("mode 2")});
        QCOMPARE(log, QStringList{QStringLiteral("brush enter -1")});
        QVERIFY(switched.isEmpty());
    }

    void teamModeHidesTheTextButton() {
        Tools tools;
        QStringList log;
        tools.replaceToolbar(Tool::Shape, new RecordingBar(&tools, &log, QStringLiteral("shape")));
        // Text is made current before team mode, to show that hiding its button does not switch
        // the tool.
        QVERIFY(tools.switchTool(Tool::Text));
        QWidget window;
        // The buttons are put into a shown window so isVisible reflects their state; they get a
        // null parent again before the window is destroyed, so the window does not delete buttons
        // the registry owns.
        for (QPushButton* b : tools.buttons()) {
            b->setParent(&window);
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Team mode is started through the Setting singleton, not through Tools. Button 7 (text,
        // id 8) hides, button 6 (shape) stays, and the recording shape bar gets enterTeamMode with
        // 0.
        Setting::instance()->team.beginTeamMode();
        QVERIFY(!tools.buttons()[7]->isVisible());
        QVERIFY(tools.buttons()[6]->isVisible());
        QCOMPARE(tools.currentTool(), Tool::Text);
        QCOMPARE(tools.toolbarStack()->currentWidget(), tools.toolbar(Tool::Text));
        QCOMPARE(log, QStringList{QStringLiteral("shape team 0")});
        Setting::instance()->team.endTeamMode();
        // Ending team mode shows the text button again.
        QVERIFY(tools.buttons()[7]->isVisible());
        for (QPushButton* b : tools.buttons()) {
            b->setParent(nullptr);
        }
    }

    void confirmAndCancelReachTheCurrentBar() {
        // A counting bar, used to check that confirmCurrent and cancelCurrent reach only the bar
        // of the current tool.
        struct Bar : Toolbar {
            int confirms = 0, cancels = 0;
            Bar() : Toolbar(QString(), QString()) {}
            void confirm() override { ++confirms; }
            void cancel() override { ++cancels; }
        };
        Tools tools;
        auto* bar = new Bar;
        tools.replaceToolbar(Tool::Selection, bar);
        tools.confirmCurrent();  // the brush bar: nothing
        QVERIFY(tools.switchTool(Tool::Selection));
        tools.confirmCurrent();
        tools.cancelCurrent();
        tools.cancelCurrent();
        QCOMPARE(bar->confirms, 1);
        QCOMPARE(bar->cancels, 2);
        QVERIFY(tools.switchTool(12));  // no bar
        tools.confirmCurrent();
        QCOMPARE(bar->confirms, 1);
    }

    void tooltipsFollowTheShortcuts() {
        Tools tools;
        QString rotateKeys = QStringLiteral("R");
        // The provider maps a shortcut id to its key text: 258 gives the rotate keys and any other
        // id gives "K" plus the id, e.g. K250 on the brush button.
        tools.setKeyTextProvider(
            [&](int id) { return id == 258 ? rotateKeys : QStringLiteral("K%1").arg(id); });
        // The rotate tooltip builds a second key by putting Shift in front, so "R" also gives
        // "Shift+R".
        QCOMPARE(tools.buttons()[8]->toolTip(),
                 QStringLiteral("旋转画布（R、Shift+R），复位（Esc）"));
        QCOMPARE(tools.buttons()[0]->toolTip(), QStringLiteral("画笔（K250）"));
        rotateKeys = QStringLiteral("Ctrl+T");
        // Tooltips are rebuilt only when the changed id belongs to a tool. 300 leaves the old
        // text, even though the provider now returns Ctrl+T.
        tools.onShortcutChanged(300);  // not a tool's shortcut
        QCOMPARE(tools.buttons()[8]->toolTip(),
                 QStringLiteral("旋转画布（R、Shift+R），复位（Esc）"));
        tools.onShortcutChanged(258);
        // Shift goes in front of the whole key text, giving Shift+Ctrl+T.
        QCOMPARE(tools.buttons()[8]->toolTip(),
                 QStringLiteral("旋转画布（Ctrl+T、Shift+Ctrl+T），复位（Esc）"));
    }

    void shortcutTable() {
        for (int i = 0; i < tool_rules::kButtonCount; ++i) {
            const Tool::ToolId id = tool_rules::buttonOrder()[i];
            // Each button's shortcut id maps back to the same tool.
            QCOMPARE(tool_rules::toolOfShortcut(tool_rules::shortcutIdOf(id)), id);
        }
        // Free transform has no shortcut (-1), and id 249 maps to no tool.
        QCOMPARE(tool_rules::shortcutIdOf(Tool::FreeTransform), -1);
        QCOMPARE(tool_rules::toolOfShortcut(249), Tool::None);
    }

    void plainBar() {
        // A bar with an empty name and icon path still has height 38 and the "toolbar" property,
        // but no label.
        Toolbar empty{QString(), QString()};
        QCOMPARE(empty.height(), 38);
        QCOMPARE(empty.property("toolbar").toBool(), true);
        QVERIFY(empty.findChildren<QLabel*>().isEmpty());
        // With a name and an icon path, the bar adds a 24x24 ImageWidget named toolbar-icon and
        // exactly one label holding the name.
        Toolbar eyedropper(QStringLiteral("吸管"), QStringLiteral(":/rc/svgs/xiguan.svg"));
        auto* mark = eyedropper.findChild<ImageWidget*>(QStringLiteral("toolbar-icon"));
        QVERIFY(mark);
        QVERIFY(!mark->icon().isNull());
        QCOMPARE(mark->size(), QSize(24, 24));
        const QList<QLabel*> labels = eyedropper.findChildren<QLabel*>();
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels[0]->objectName(), QStringLiteral("lb-14-4-2"));
        QCOMPARE(labels[0]->text(), QStringLiteral("吸管"));

        // An icon-only button is 30x26 with a 24x24 icon; with text as well the icon shrinks to
        // 18x18 and no minimum size is set. QScopedPointer deletes these parentless buttons at the
        // end of the scope.
        QScopedPointer<QPushButton> icon(Toolbar::createButton(QString(), ":/rc/svgs/juxing.svg"));
        QCOMPARE(icon->size(), QSize(30, 26));
        QCOMPARE(icon->iconSize(), QSize(24, 24));
        QScopedPointer<QPushButton> both(Toolbar::createButton("水平翻转", ":/rc/svgs/juxing.svg"));
        QCOMPARE(both->iconSize(), QSize(18, 18));
        QCOMPARE(both->minimumSize(), QSize(0, 0));
    }
};

// Makes a main function that creates the application object and runs every private slot in the
// order they are declared.
QTEST_MAIN(TstTools)
#include "tst_tools.moc"
