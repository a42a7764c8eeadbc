// The key handler of Shortcuts, driven by real key and mouse events sent to a
// plain top-level widget that stands in for the main window. The repeat
// timers are stepped by hand (each step a real timer event to the handler),
// so the 50 ms repeats are counted, not timed.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

#include "app/shortcut_target.h"
#include "app/shortcuts.h"
#include "foundation/setting.h"
#include "support/fresh_data_home.h"

namespace {

// The tool registry and the work as the handler sees them; every call is noted.
class FakeTarget : public ShortcutTarget {
public:
    // The handler's view of the window and work area; init points them at the test's widgets.
    QWidget* window = nullptr;
    QWidget* area = nullptr;
    // Every test starts in Brush with Eraser as the previous tool, which is what switching back
    // restores.
    int tool = Brush;
    int previous = Eraser;
    // What hasWork reports; spaceHoldsTheHand sets it false to show Space then does nothing.
    bool work = true;
    // Tools in this set make switchTool fail without changing anything.
    QSet<int> refused;
    QStringList calls;

    QWidget* mainWindow() const override { return window; }
    QWidget* workArea() const override { return area; }
    int currentTool() const override { return tool; }
    // A refused tool returns false with no change. Switching to the current tool returns true but
    // leaves previous alone, so a repeated key does not overwrite it.
    bool switchTool(int t) override {
        if (refused.contains(t)) {
            return false;
        }
        if (t != tool) {
            previous = tool;
            tool = t;
        }
        return true;
    }
    void switchToPrevious() override {
        calls << QStringLiteral("previous");
        // A swap, so two calls return to the start: Brush/Eraser becomes Eraser/Brush and then
        // Brush/Eraser again.
        std::swap(tool, previous);
    }
    void confirmCurrent() override { calls << QStringLiteral("confirm"); }
    void cancelCurrent() override { calls << QStringLiteral("cancel"); }
    void setCurrentWorkState() override { calls << QStringLiteral("apply tool"); }
    bool hasWork() const override { return work; }
    void setWorkMode(int mode, bool askFirst) override {
        // Recorded as "mode <n> ask" or "mode <n> keep", the form the tests compare against.
        calls << QStringLiteral("mode %1 %2").arg(mode).arg(askFirst ? "ask" : "keep");
    }
    void resetViewRotation() override { calls << QStringLiteral("rotation 0"); }
    void toggleBrushPanelPage() override { calls << QStringLiteral("brush page"); }

    // Returns the calls and clears them, so each check sees only what happened since the last
    // take.
    QStringList takeCalls() {
        QStringList taken = calls;
        calls.clear();
        return taken;
    }
};

// The handler with its repeat timers under the test's control.
class SteppedShortcuts : public Shortcuts {
public:
    // Holds only the timers the handler has started and not yet stopped; tick fires these and no
    // others.
    QMap<int, int> running;  // timer id -> interval
    // Pre-incremented, so the first id handed out is 1001.
    int nextId = 1000;

    // One tick of every running repeat timer, delivered as a timer event.
    void tick(int times = 1) {
        for (int i = 0; i < times; ++i) {
            // keys() is a copy, so a timer the handler stops inside its own event does not upset
            // the loop; each pass sends one event per timer.
            for (const int id : running.keys()) {
                QTimerEvent event(id);
                QCoreApplication::sendEvent(this, &event);
            }
        }
    }

protected:
    // Notes the interval under a fresh id instead of starting a real timer, so nothing fires until
    // tick is called.
    int startRepeatTimer(int intervalMs) override {
        running.insert(++nextId, intervalMs);
        return nextId;
    }
    // Removing an id that is not running leaves the map unchanged.
    void stopRepeatTimer(int timerId) override { running.remove(timerId); }
};

}  // namespace

class TestShortcutKeys : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    // Owns the window, and through its layout also area_, edit_ and button_; those raw pointers
    // are valid only until cleanup resets it.
    std::unique_ptr<QWidget> window_;
    QWidget* area_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QPushButton* button_ = nullptr;
    // Kept by value and recreated in init; keys_ holds a pointer to it through setTarget.
    FakeTarget target_;
    std::unique_ptr<SteppedShortcuts> keys_;

    // The settings object whose signals, such as incBrushSize and canvasZoom, the tests spy on.
    setting::RunTime& runTime() { return Setting::instance()->runTime; }

    // A key that nothing inside the window takes reaches the window.
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Keys go to area_, which has focus and does not take them, so they reach the handler.
        QTest::keyPress(area_, Qt::Key(key), mods);
    }
    void release(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyRelease(area_, Qt::Key(key), mods);
    }
    void tap(int key) {
        press(key);
        release(key);
    }

private Q_SLOTS:
    void initTestCase() {
        // Points the data home at the temporary folder, then creates the settings object the spies
        // attach to.
        freshDataHome(home_);
        Setting::instance();
    }

    void init() {
        window_.reset(new QWidget);
        auto* layout = new QVBoxLayout(window_.get());
        area_ = new QWidget;
        area_->setObjectName(QStringLiteral("workArea"));
        // StrongFocus lets the area hold keyboard focus; the minimum size keeps the mouse points
        // (20,20) and (40,30) used below inside it.
        area_->setFocusPolicy(Qt::StrongFocus);
        area_->setMinimumSize(300, 200);
        edit_ = new QLineEdit;
        button_ = new QPushButton(QStringLiteral("panel"));
        layout->addWidget(area_);
        layout->addWidget(edit_);
        layout->addWidget(button_);
        window_->show();
        window_->activateWindow();
        // The handler reacts to the window losing activation, as deactivationReleasesHeldKeys
        // shows, so each test starts with the window active.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));

        // A fresh target each test, so tool, previous, work, refused and calls do not carry over.
        target_ = FakeTarget();
        target_.window = window_.get();
        target_.area = area_;
        // A new handler each test, so no held key or running repeat timer carries over.
        keys_.reset(new SteppedShortcuts);
        keys_->setTarget(&target_);
        keys_->install();
    }

    void cleanup() {
        // The handler is destroyed before the window it watches.
        keys_.reset();
        window_.reset();
    }

    void holdingGrowRepeatsUntilRelease() {
        QSignalSpy steps(&runTime(), &setting::RunTime::incBrushSize);
        press(Qt::Key_BracketRight);
        // Pressing "]" starts exactly one repeat timer, at kRepeatMs.
        QCOMPARE(keys_->running.values(), QList<int>{Shortcuts::kRepeatMs});
        QCOMPARE(steps.count(), 0);  // the first step comes with the first tick
        keys_->tick(3);
        QCOMPARE(steps.count(), 3);
        for (const QList<QVariant>& args : steps) {
            // Every grow step is +5; shrinking below sends -5.
            QCOMPARE(args.at(0).toInt(), 5);
        }
        release(Qt::Key_BracketRight);
        // After the release the timer still exists; its next tick sends nothing and stops it.
        keys_->tick();
        QCOMPARE(steps.count(), 3);
        QVERIFY(keys_->running.isEmpty());  // stopped itself at the first tick after release

        // Shrink the same way.
        press(Qt::Key_BracketLeft);
        keys_->tick(2);
        release(Qt::Key_BracketLeft);
        keys_->tick();
        // 3 steps from growing plus 2 from shrinking makes 5.
        QCOMPARE(steps.count(), 5);
        QCOMPARE(steps.last().at(0).toInt(), -5);
    }

    void tapOfSizeKeySendsNothing() {
        QSignalSpy steps(&runTime(), &setting::RunTime::incBrushSize);
        // A press and release with no tick between them gives no step at all, since steps come
        // only from ticks.
        tap(Qt::Key_BracketRight);
        keys_->tick();
        QCOMPARE(steps.count(), 0);
        QVERIFY(keys_->running.isEmpty());
        // And the handler is idle again.
        tap(Qt::Key_E);
        QCOMPARE(target_.tool, int(ShortcutTarget::Eraser));
    }

    void holdPassesOtherKeysUnhandled() {
        // While a size key is held, another key such as E is not handled, so the tool stays Brush
        // until "]" is released.
        press(Qt::Key_BracketRight);
        tap(Qt::Key_E);
        QCOMPARE(target_.tool, int(ShortcutTarget::Brush));
        release(Qt::Key_BracketRight);
        tap(Qt::Key_E);
        QCOMPARE(target_.tool, int(ShortcutTarget::Eraser));
    }

    void zoomRepeatsAndEitherKeyStopsIt() {
        QSignalSpy zooms(&runTime(), &setting::RunTime::canvasZoom);
        // Ctrl+= zooms in (true) on each tick; Ctrl+- further down zooms out (false).
        press(Qt::Key_Equal, Qt::ControlModifier);
        keys_->tick(2);
        QCOMPARE(zooms.count(), 2);
        QCOMPARE(zooms.last().at(0).toBool(), true);
        // Ctrl up first: zooming stops although "=" is still down.
        QTest::keyRelease(area_, Qt::Key_Control, Qt::ControlModifier);
        QVERIFY(keys_->running.isEmpty());
        release(Qt::Key_Equal);
        keys_->tick();
        QCOMPARE(zooms.count(), 2);

        press(Qt::Key_Minus, Qt::ControlModifier);
        keys_->tick();
        QCOMPARE(zooms.last().at(0).toBool(), false);
        // Releasing "-" while Ctrl is still down also stops the timer at once.
        QTest::keyRelease(area_, Qt::Key_Minus, Qt::ControlModifier);
        QVERIFY(keys_->running.isEmpty());
    }

    void toolKeysFollowTheTable() {
        tap(Qt::Key_E);
        QCOMPARE(target_.tool, int(ShortcutTarget::Eraser));
        tap(Qt::Key_L);
        QCOMPARE(target_.tool, int(ShortcutTarget::Selection));
        tap(Qt::Key_T);
        QCOMPARE(target_.tool, int(ShortcutTarget::Text));
        // A changed key acts at once; the old one no longer does.
        keys_->setKeys(Shortcuts::ToolBrush, Qt::Key_P, 0, 0, 0);
        tap(Qt::Key_B);
        QCOMPARE(target_.tool, int(ShortcutTarget::Text));
        tap(Qt::Key_P);
        QCOMPARE(target_.tool, int(ShortcutTarget::Brush));
        // F5 turns the brush panel page and Return confirms, each recorded as a single call.
        tap(Qt::Key_F5);
        QCOMPARE(target_.takeCalls(), QStringList{QStringLiteral("brush page")});
        tap(Qt::Key_Return);
        QCOMPARE(target_.takeCalls(), QStringList{QStringLiteral("confirm")});
    }

    void tapOfRotateKeepsToolHoldReturns() {
        // A tap: no click, the pointer still.
        tap(Qt::Key_R);
        QCOMPARE(target_.tool, int(ShortcutTarget::RotateCanvas));

        tap(Qt::Key_B);
        QCOMPARE(target_.tool, int(ShortcutTarget::Brush));
        // A hold: R down, a drag on the canvas, R up.
        press(Qt::Key_R);
        QCOMPARE(target_.tool, int(ShortcutTarget::RotateCanvas));
        // A drag on the canvas while R is held makes R's release switch back to the tool before,
        // Brush.
        QTest::mousePress(area_, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        QTest::mouseMove(area_, QPoint(40, 30));
        QTest::mouseRelease(area_, Qt::LeftButton, Qt::NoModifier, QPoint(40, 30));
        release(Qt::Key_R);
        QCOMPARE(target_.tool, int(ShortcutTarget::Brush));

        // The magnifier key behaves the same.
        tap(Qt::Key_Z);
        QCOMPARE(target_.tool, int(ShortcutTarget::Magnifier));
    }

    void rotateKeyInOperationToolHoldsView() {
        target_.tool = ShortcutTarget::Selection;
        // In Selection or Text, R and Z do not change the tool; a press sets work mode 12 (R) or
        // 14 (Z) and the release sets -1, both without asking first.
        press(Qt::Key_R);
        release(Qt::Key_R);
        QCOMPARE(target_.tool, int(ShortcutTarget::Selection));
        QCOMPARE(target_.takeCalls(), (QStringList{"mode 12 keep", "mode -1 keep"}));
        target_.tool = ShortcutTarget::Text;
        tap(Qt::Key_Z);
        QCOMPARE(target_.takeCalls(), (QStringList{"mode 14 keep", "mode -1 keep"}));
    }

    void refusedSwitchLeavesHandlerIdle() {
        // With RotateCanvas refused, pressing R leaves no hold, so E still switches and releasing
        // R does not switch back.
        target_.refused.insert(ShortcutTarget::RotateCanvas);
        press(Qt::Key_R);
        QCOMPARE(target_.tool, int(ShortcutTarget::Brush));
        tap(Qt::Key_E);  // not swallowed by a hold
        QCOMPARE(target_.tool, int(ShortcutTarget::Eraser));
        release(Qt::Key_R);
        QCOMPARE(target_.tool, int(ShortcutTarget::Eraser));
    }

    void altTakesAndGivesBackEyedropper() {
        // A held Alt picks Eyedropper; its release gives back the tool from before, Brush.
        press(Qt::Key_Alt);
        QCOMPARE(target_.tool, int(ShortcutTarget::Eyedropper));
        QTest::keyRelease(area_, Qt::Key_Alt, Qt::AltModifier);
        QCOMPARE(target_.tool, int(ShortcutTarget::Brush));

        // Not from the selection tool.
        target_.tool = ShortcutTarget::Selection;
        // In Selection, Alt leaves the tool alone.
        tap(Qt::Key_Alt);
        QCOMPARE(target_.tool, int(ShortcutTarget::Selection));

        // In the magnifier Alt turns the zoom direction round while held.
        QSignalSpy reversals(&runTime(), &setting::RunTime::reverseMagnifier);
        target_.tool = ShortcutTarget::Magnifier;
        // In Magnifier, reverseMagnifier fires once on the press and once more on the release, and
        // the tool stays Magnifier.
        press(Qt::Key_Alt);
        QCOMPARE(reversals.count(), 1);
        QTest::keyRelease(area_, Qt::Key_Alt, Qt::AltModifier);
        QCOMPARE(reversals.count(), 2);
        QCOMPARE(target_.tool, int(ShortcutTarget::Magnifier));
    }

    void spaceHoldsTheHand() {
        // In the selection tool: no question, no tool change.
        target_.tool = ShortcutTarget::Selection;
        // In Selection, Space sets mode 1 without asking on press and mode -1 on release, with no
        // tool change.
        press(Qt::Key_Space);
        QCOMPARE(target_.tool, int(ShortcutTarget::Selection));
        release(Qt::Key_Space);
        QCOMPARE(target_.takeCalls(), (QStringList{"mode 1 keep", "mode -1 keep"}));

        // In the brush the release applies the tool again.
        target_.tool = ShortcutTarget::Brush;
        // In Brush the press asks first ("mode 1 ask"), and the release applies the tool again
        // instead of setting mode -1.
        tap(Qt::Key_Space);
        QCOMPARE(target_.takeCalls(), (QStringList{"mode 1 ask", "apply tool"}));

        // Without a work there is nothing to hold.
        target_.work = false;
        // Without work, Space records no call and leaves no hold, so E still switches to Eraser.
        press(Qt::Key_Space);
        QCOMPARE(target_.takeCalls(), QStringList());
        tap(Qt::Key_E);  // not holding
        QCOMPARE(target_.tool, int(ShortcutTarget::Eraser));
        release(Qt::Key_Space);
    }

    void shiftStepsTheRotation() {
        target_.tool = ShortcutTarget::RotateCanvas;
        // In the rotate tool, a Shift press sets mode 13 and its release sets mode 12, both asking
        // first.
        QTest::keyPress(area_, Qt::Key_Shift);
        QTest::keyRelease(area_, Qt::Key_Shift, Qt::ShiftModifier);
        QCOMPARE(target_.takeCalls(), (QStringList{"mode 13 ask", "mode 12 ask"}));

        // Shift with the rotate key from the brush takes the tool in steps.
        target_.tool = ShortcutTarget::Brush;
        QTest::keyPress(area_, Qt::Key_Shift);
        // With Shift already down, R takes the rotate tool and goes straight to mode 13; releasing
        // Shift goes back to 12.
        press(Qt::Key_R, Qt::ShiftModifier);
        QCOMPARE(target_.tool, int(ShortcutTarget::RotateCanvas));
        QCOMPARE(target_.takeCalls(), QStringList{"mode 13 ask"});
        QTest::keyRelease(area_, Qt::Key_Shift, Qt::ShiftModifier);
        QCOMPARE(target_.takeCalls(), QStringList{"mode 12 ask"});
        release(Qt::Key_R);
        QCOMPARE(target_.tool, int(ShortcutTarget::RotateCanvas));  // a tap keeps it
    }

    void escapeCancelsThenResetsRotation() {
        target_.tool = ShortcutTarget::Selection;
        // In Selection the first Escape cancels and a second one resets the rotation.
        tap(Qt::Key_Escape);
        QCOMPARE(target_.takeCalls(), QStringList{"cancel"});
        tap(Qt::Key_Escape);
        QCOMPARE(target_.takeCalls(), QStringList{"rotation 0"});
        // A click on the area makes the next Escape cancel again.
        QTest::mouseClick(area_, Qt::LeftButton);
        tap(Qt::Key_Escape);
        QCOMPARE(target_.takeCalls(), QStringList{"cancel"});
        // Another handled key does so too, even though the tool is then set straight on the
        // target.
        tap(Qt::Key_E);
        target_.tool = ShortcutTarget::Selection;
        tap(Qt::Key_Escape);
        QCOMPARE(target_.takeCalls(), QStringList{"cancel"});
        // Elsewhere Escape resets the rotation.
        target_.tool = ShortcutTarget::Brush;
        tap(Qt::Key_Escape);
        QCOMPARE(target_.takeCalls(), QStringList{"rotation 0"});
    }

    void keyTakenByTextFieldIsNotHandled() {
        edit_->setFocus();
        // The E typed into the field ends up as text, and the tool stays Brush.
        QTest::keyClick(edit_, Qt::Key_E);
        QCOMPARE(edit_->text(), QStringLiteral("e"));
        QCOMPARE(target_.tool, int(ShortcutTarget::Brush));
        // A button does not take letters: the key reaches the window.
        QTest::keyClick(button_, Qt::Key_E);
        QCOMPARE(target_.tool, int(ShortcutTarget::Eraser));
    }

    void heldButtonOrModalWindowConsumesShortcuts() {
        // An application-wide Ctrl+N shows that ordinary shortcuts work before the stroke starts.
        auto* action = new QAction(window_.get());
        action->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
        action->setShortcutContext(Qt::ApplicationShortcut);
        window_->addAction(action);
        QSignalSpy triggered(action, &QAction::triggered);

        QTest::keyClick(area_, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(triggered.count(), 1);

        // During a stroke: neither shortcuts nor tool keys.
        QTest::mousePress(area_, Qt::LeftButton);
        QTest::keyClick(area_, Qt::Key_N, Qt::ControlModifier);
        tap(Qt::Key_E);
        QCOMPARE(triggered.count(), 1);
        QCOMPARE(target_.tool, int(ShortcutTarget::Brush));
        QTest::mouseRelease(area_, Qt::LeftButton);
        QTest::keyClick(area_, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(triggered.count(), 2);

        // A modal window open: the same, also for shortcuts of its own.
        QDialog dialog(window_.get());
        // While the dialog is open, even its own Ctrl+K does not fire and E does not switch the
        // tool; after it closes, both work again (count 3, Eraser).
        dialog.setModal(true);
        auto* own = new QAction(&dialog);
        own->setShortcut(QKeySequence(QStringLiteral("Ctrl+K")));
        own->setShortcutContext(Qt::ApplicationShortcut);
        dialog.addAction(own);
        QSignalSpy ownTriggered(own, &QAction::triggered);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(&dialog, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(ownTriggered.count(), 0);
        tap(Qt::Key_E);
        QCOMPARE(target_.tool, int(ShortcutTarget::Brush));
        dialog.close();
        QTest::keyClick(area_, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(triggered.count(), 3);
        tap(Qt::Key_E);
        QCOMPARE(target_.tool, int(ShortcutTarget::Eraser));
    }

    void deactivationReleasesHeldKeys() {
        QSignalSpy steps(&runTime(), &setting::RunTime::incBrushSize);
        press(Qt::Key_BracketRight);
        keys_->tick();
        QCOMPARE(steps.count(), 1);
        // Activating another window stops the repeat timer straight away, so the next tick sends
        // no step.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(keys_->running.isEmpty());
        keys_->tick();
        QCOMPARE(steps.count(), 1);

        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        // Alt is held as the window loses activation; the tool returns to Brush without any Alt
        // release.
        press(Qt::Key_Alt);
        QCOMPARE(target_.tool, int(ShortcutTarget::Eyedropper));
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QCOMPARE(target_.tool, int(ShortcutTarget::Brush));
    }

    // A modal window that opens while a size key is down ends the repeat: the
    // key's release may never reach the handler.
    void modalWindowEndsRepeats() {
        QSignalSpy steps(&runTime(), &setting::RunTime::incBrushSize);
        press(Qt::Key_BracketRight);
        QEvent blocked(QEvent::WindowBlocked);
        // The WindowBlocked event sent to the window ends the repeat before any tick, so no step
        // is ever sent even though the release still arrives.
        QCoreApplication::sendEvent(window_.get(), &blocked);
        release(Qt::Key_BracketRight);
        keys_->tick();
        QCOMPARE(steps.count(), 0);
        QVERIFY(keys_->running.isEmpty());
        QEvent unblocked(QEvent::WindowUnblocked);
        // After WindowUnblocked the handler takes keys again, as the E tap shows.
        QCoreApplication::sendEvent(window_.get(), &unblocked);
        tap(Qt::Key_E);
        QCOMPARE(target_.tool, int(ShortcutTarget::Eraser));
    }

    void focusReturnsToWorkAreaAfterClick() {
        button_->setFocus();
        // Right after the click the button has focus; QTRY_COMPARE then waits for focus to move
        // back to the work area.
        QTest::mouseClick(button_, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(button_));
        QTRY_COMPARE(QApplication::focusWidget(), area_);

        // A text field keeps it.
        QTest::mouseClick(edit_, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit_));
        // Twice kFocusReturnMs gives the return time to pass; the text field must still hold focus
        // afterwards.
        QTest::qWait(Shortcuts::kFocusReturnMs * 2);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit_));
    }
};

// Runs with a full application, since the tests create and activate widgets.
QTEST_MAIN(TestShortcutKeys)
#include "tst_shortcut_keys.moc"
