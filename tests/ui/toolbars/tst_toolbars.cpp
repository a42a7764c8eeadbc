// The tool option bars on real works under Xvfb: the stabiliser chooser, the
// symmetry bar in its four hosts, the selection bar, the opacity row, the
// magnifier and rotate bars, and the text tool from its dialog to the
// committed text image.
#include <QComboBox>
#include <QFontComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "engine/canvas/canvas_fixture.h"
#include "engine/api/work_fixture.h"
#include "ui/kit/modal_answerer.h"
#include "ui/kit/radio_group.h"
#include "ui/kit/ui.h"
#include "ui/kit/zov_slider.h"
#include "ui/toolbars/bar_work_link.h"
#include "ui/toolbars/opacity_row.h"
#include "ui/toolbars/toolbar_eraser.h"
#include "ui/toolbars/toolbar_lasso.h"
#include "ui/toolbars/toolbar_leaf_pen.h"
#include "ui/toolbars/toolbar_magnifier.h"
#include "ui/toolbars/toolbar_mirror.h"
#include "ui/toolbars/toolbar_paint.h"
#include "ui/toolbars/toolbar_pen.h"
#include "ui/toolbars/toolbar_rotate.h"
#include "ui/toolbars/toolbar_shape.h"
#include "ui/toolbars/toolbar_text.h"
#include "ui/toolbars/tools.h"
#include "ui/toolbars/ui_input_dialog.h"

using namespace work_fixture;

namespace {

// Sets the width and height in pixels of each test work. The selection loop in drawSelection, from
// 60 to 200, lies inside it.
constexpr int kSide = 256;

// The result is null when the button at that index is not a QPushButton. Callers click it straight
// away, so the index must exist.
QPushButton* buttonOf(RadioGroup* group, int index) {
    return qobject_cast<QPushButton*>(group->button(index));
}

// The transform state of the canvas (a placed picture or a lifted selection).
bool transforming(EngineWork* work) {
    return work->canvasWidget()->activeOperation() == 5;
}

// Counts only the canvas's direct QLabel children, where the text dialog's preview label is
// placed, so 0 means the preview is gone. Callers poll with QTRY_COMPARE, so the removal may land
// after the dialog has finished.
int previewLabels(EngineWork* work) {
    return work->canvas()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).size();
}

}  // namespace

// The runtime is started once for the whole case, while init opens a fresh current work before
// each test and cleanup closes it. Statics such as the stabiliser level and the shared
// symmetry-editing flag outlive single tests, so the tests set them back themselves.
class TstToolbars : public QObject {
    Q_OBJECT
private:
    // Serves as the runtime's home for the whole run. QTemporaryDir removes it when the test
    // object is destroyed.
    QTemporaryDir home_;
    EngineRuntime* runtime_ = nullptr;
    EngineWork* work_ = nullptr;

    EngineWork* openWork() {
        // Makes a square work of kSide pixels named "bars".
        EngineWork* work = runtime_->newWork(QStringLiteral("bars"), kSide, kSide, 300);
        // If showing fails, the work is not made current and null is returned, so the QVERIFY in
        // init fails the test.
        if (!show(work)) {
            return nullptr;
        }
        // The bars act on the runtime's current work, which is why tests clear it with
        // setCurrentWork(nullptr) to play the case of no work.
        runtime_->setCurrentWork(work);
        return work;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        runtime_ = startRuntime(home_);
    }

    void init() {
        work_ = openWork();
        QVERIFY(work_);
    }

    void cleanup() {
        // Cleanup runs even after a failed test, and init may have left work_ null.
        if (work_) {
            closeAndDelete(work_);
            work_ = nullptr;
        }
    }

    // ---- Stabiliser ----------------------------------------------------------------

    // The level as the settings file holds it, what the bar shows and gives
    // the engine, and what the file holds afterwards (-1: still no key).
    void stabiliserLoadAndStore_data() {
        // In the "missing" row the panel object holds only another key, so smoothValue is absent,
        // and an inFile of -1 expects that save still writes no key.
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("inFile");
        const QString key = QStringLiteral("smoothValue");
        QTest::newRow("20 shows 15") << QJsonObject{{key, 20}} << 15 << 15;
        QTest::newRow("missing shows 0")
            << QJsonObject{{QStringLiteral("openedGroupIds"), QJsonArray()}} << 0 << -1;
        QTest::newRow("negative shows 0") << QJsonObject{{key, -3}} << 0 << 0;
        QTest::newRow("7 as stored") << QJsonObject{{key, 7}} << 7 << 7;
    }
    void stabiliserLoadAndStore() {
        QFETCH(QJsonObject, stored);
        QFETCH(int, level);
        QFETCH(int, inFile);
        Setting* settings = Setting::instance();
        setting::PenPanel& pen = settings->penPanel;
        // The value is put both into the root JSON that save writes and into the panel that the
        // bar reads on construction.
        settings->root.insert(pen.jsonKey(), stored);
        pen.deserialize(stored);
        // The engine level is reset to 0 first, so the later compare proves that the bar pushed
        // its level when it was built.
        EngineWork::setStabilizer(0);
        ToolbarPen bar;
        // The 16 entries are the levels 0 to 15, matching clampStabiliser.
        QCOMPARE(bar.stabiliserChooser()->count(), 16);
        QCOMPARE(bar.stabiliserChooser()->currentIndex(), level);
        QCOMPARE(bar.stabiliserChooser()->currentText(), QStringLiteral("抖动修正：%1").arg(level));
        QCOMPARE(EngineWork::stabilizer(), level);
        // The held level goes back into the panel: a stored 20 becomes 15 in the panel and then 15
        // in the file.
        QCOMPARE(pen.smoothValue, level);
        settings->save();
        const QJsonValue written =
            settings->root.value(pen.jsonKey()).toObject().value(QStringLiteral("smoothValue"));
        // An absent key is turned into -1 so that it can be compared with the inFile column.
        QCOMPARE(written.isUndefined() ? -1 : written.toInt(), inFile);
    }

    void stabiliserWithoutWork() {
        runtime_->setCurrentWork(nullptr);
        Setting::instance()->penPanel.smoothValue = 0;
        ToolbarPen bar;
        // With no current work, a chooser change still reaches the engine's static level and the
        // setting.
        bar.stabiliserChooser()->setCurrentIndex(9);
        QCOMPARE(EngineWork::stabilizer(), 9);
        QCOMPARE(Setting::instance()->penPanel.smoothValue, 9);
        // The engine level is static and outlives this test, so it is put back to 0 here.
        EngineWork::setStabilizer(0);
    }

    // ---- Symmetry ------------------------------------------------------------------

    void teamModeHidesSymmetry() {
        // Tools builds every bar, and each of the four hosts owns its own ToolbarMirror.
        Tools tools;
        QList<ToolbarMirror*> mirrors{
            qobject_cast<ToolbarPen*>(tools.toolbar(Tool::Brush))->mirror(),
            qobject_cast<ToolbarEraser*>(tools.toolbar(Tool::Eraser))->mirror(),
            qobject_cast<ToolbarLeafPen*>(tools.toolbar(Tool::LeafPen))->mirror(),
            qobject_cast<ToolbarShape*>(tools.toolbar(Tool::Shape))->mirror()};
        // The team signals are emitted directly. Every mirror hides in team mode and shows again
        // in personal mode.
        Q_EMIT Setting::instance()->team.enterTeamMode();
        for (ToolbarMirror* m : mirrors) {
            QVERIFY(m->isHidden());
        }
        Q_EMIT Setting::instance()->team.enterPersonalMode();
        for (ToolbarMirror* m : mirrors) {
            QVERIFY(!m->isHidden());
        }
    }

    // As the steps below bear out, mirror type 1 is horizontal, 2 is vertical, 3 is both, 4 is
    // radial with mirrorCount sections, and 0 is off.
    void symmetryCombinations() {
        Tools tools;
        ToolbarMirror* m = qobject_cast<ToolbarPen*>(tools.toolbar(Tool::Brush))->mirror();
        // Page 0 is the closed row and page 1 is the editing page. editingOpen is static and
        // shared by all hosts.
        QCOMPARE(m->page(), 0);
        m->openButton()->click();
        QCOMPARE(m->page(), 1);
        QVERIFY(ToolbarMirror::editingOpen());
        // The buttons show the work's symmetry; opening changes nothing.
        const int initial = work_->mirrorType();
        QCOMPARE(m->verticalButton()->isChecked(), initial == 2 || initial == 3);
        QCOMPARE(m->horizontalButton()->isChecked(), initial == 1 || initial == 3);
        // Choosing 2 before 0 forces a real change, because setting the index a chooser already
        // has emits no signal. This way off is written even if the chooser already showed it.
        m->sectionChooser()->setCurrentIndex(2);
        m->sectionChooser()->setCurrentIndex(0);
        QCOMPARE(work_->mirrorType(), 0);

        m->horizontalButton()->click();
        QCOMPARE(work_->mirrorType(), 1);
        m->verticalButton()->click();
        QCOMPARE(work_->mirrorType(), 3);
        m->horizontalButton()->click();  // off again: the other stays
        QCOMPARE(work_->mirrorType(), 2);
        m->horizontalButton()->click();
        QCOMPARE(work_->mirrorType(), 3);

        // Five sections with both mirrors on: radial, both buttons unchecked.
        m->sectionChooser()->setCurrentIndex(4);
        QCOMPARE(work_->mirrorType(), 4);
        QCOMPARE(work_->mirrorCount(), 5);
        QVERIFY(!m->verticalButton()->isChecked());
        QVERIFY(!m->horizontalButton()->isChecked());

        // A mirror while radial: the chooser goes back to off first.
        m->horizontalButton()->click();
        QCOMPARE(m->sectionChooser()->currentIndex(), 0);
        QCOMPARE(work_->mirrorType(), 1);

        // "关" turns everything off, also with both mirrors on, and keeps 6.
        m->verticalButton()->click();
        QCOMPARE(work_->mirrorType(), 3);
        m->sectionChooser()->setCurrentIndex(2);
        m->sectionChooser()->setCurrentIndex(0);
        QCOMPARE(work_->mirrorType(), 0);
        QCOMPARE(work_->mirrorCount(), 6);

        const bool locked = work_->isMirrorLocked();
        // The second click puts the lock back as it was, so later tests see the work's original
        // state.
        m->lockButton()->click();
        QCOMPARE(work_->isMirrorLocked(), !locked);
        QCOMPARE(m->lockButton()->isChecked(), !locked);
        m->lockButton()->click();

        // Closing also clears the static editing flag, which would otherwise still be set when
        // later tests begin.
        m->closeButton()->click();
        QCOMPARE(m->page(), 0);
        QVERIFY(!ToolbarMirror::editingOpen());
    }

    // Each host has its own chooser: entering a tool shows the work's
    // symmetry and must not write the stale chooser back.
    void staleChooserKeepsSymmetry() {
        Tools tools;
        ToolbarMirror* brush = qobject_cast<ToolbarPen*>(tools.toolbar(Tool::Brush))->mirror();
        ToolbarMirror* eraser = qobject_cast<ToolbarEraser*>(tools.toolbar(Tool::Eraser))->mirror();
        brush->openButton()->click();
        // Only the brush chooser is touched here. The eraser chooser never sees this choice until
        // the tool switch refreshes it from the work.
        brush->sectionChooser()->setCurrentIndex(4);
        QCOMPARE(work_->mirrorType(), 4);

        QVERIFY(tools.switchTool(Tool::Eraser));
        // The static editing flag carries the open page over to the eraser host.
        QCOMPARE(eraser->page(), 1);  // editing stays open across hosts
        QCOMPARE(eraser->sectionChooser()->currentIndex(), 4);
        eraser->horizontalButton()->click();
        QCOMPARE(work_->mirrorType(), 1);

        QVERIFY(tools.switchTool(Tool::Brush));
        QVERIFY(brush->horizontalButton()->isChecked());
        QVERIFY(!brush->verticalButton()->isChecked());
        // The brush chooser still held index 4, and on entry it is refreshed from the work's type
        // 1 instead of writing 4 back.
        QCOMPARE(brush->sectionChooser()->currentIndex(), 0);
        QCOMPARE(work_->mirrorType(), 1);

        // A work with radial sections shows them after a refresh.
        brush->sectionChooser()->setCurrentIndex(3);
        QVERIFY(tools.switchTool(Tool::Eraser));
        QCOMPARE(eraser->sectionChooser()->currentIndex(), 3);
        QVERIFY(!eraser->horizontalButton()->isChecked());
        QCOMPARE(work_->mirrorType(), 4);
        QCOMPARE(work_->mirrorCount(), 4);

        // Closing editing in one host closes it for the others.
        eraser->closeButton()->click();
        QVERIFY(tools.switchTool(Tool::Brush));
        QCOMPARE(brush->page(), 0);
        // Closing changes only the page and leaves the work's symmetry as it was.
        QCOMPARE(work_->mirrorType(), 4);
    }

    void symmetryWithoutWork() {
        runtime_->setCurrentWork(nullptr);
        ToolbarMirror m;
        // With no current work the open button leaves the row on page 0.
        m.openButton()->click();
        QCOMPARE(m.page(), 0);
        QVERIFY(!ToolbarMirror::editingOpen());
    }

    void workChangeOpensOrClosesEditing() {
        ToolbarMirror m;
        // The flag decides what happens: false opens the editing page and true closes it, and the
        // shared flag follows.
        BarWorkLink::instance()->notifyCurrentWorkChanged(false);
        QCOMPARE(m.page(), 1);
        QVERIFY(ToolbarMirror::editingOpen());
        BarWorkLink::instance()->notifyCurrentWorkChanged(true);
        QCOMPARE(m.page(), 0);
        QVERIFY(!ToolbarMirror::editingOpen());
    }

    // ---- Selection -----------------------------------------------------------------

    void selectionCopyCutAndKeys() {
        Tools tools;
        QVERIFY(tools.switchTool(Tool::Selection));
        auto* bar = qobject_cast<ToolbarLasso*>(tools.toolbar(Tool::Selection));
        QVERIFY(bar);
        // Painting is no selection.
        paintStroke(work_, 100);
        work_->setWorkMode(5, false);
        // Without a selection copy and cut change nothing.
        QVERIFY(!work_->hasSelection());
        bar->copy();
        bar->cut();
        QVERIFY(!bar->transformPageShown());
        QVERIFY(!transforming(work_));
        // Enter on the selection page does nothing.
        tools.confirmCurrent();
        QVERIFY(!bar->transformPageShown());

        drawSelection();
        QVERIFY(work_->hasSelection());
        // A non-default deformation is picked before copying. After copying the choice reads 0
        // again, so entering a transform resets it.
        buttonOf(bar->deformationChoice(), 2)->click();
        bar->copy();
        QVERIFY(bar->transformPageShown());
        QVERIFY(transforming(work_));
        QCOMPARE(bar->deformationChoice()->checkedIndex(), 0);
        // Enter applies and returns to the selection page.
        const int before = work_->canvasWidget()->latestHistoryNumber();
        tools.confirmCurrent();
        QVERIFY(!bar->transformPageShown());
        QVERIFY(!transforming(work_));
        QVERIFY(work_->canvasWidget()->latestHistoryNumber() > before);

        // Escape on the selection page drops the selection.
        drawSelection();
        QVERIFY(work_->hasSelection());
        tools.cancelCurrent();
        QVERIFY(!work_->hasSelection());
        QVERIFY(!bar->transformPageShown());

        // Cut, then Escape on the transform page cancels the transform.
        drawSelection();
        bar->cut();
        QVERIFY(bar->transformPageShown());
        QVERIFY(transforming(work_));
        tools.cancelCurrent();
        QVERIFY(!bar->transformPageShown());
        QVERIFY(!transforming(work_));
    }

    void newLayerRefusedAtTheLimit() {
        Tools tools;
        QVERIFY(tools.switchTool(Tool::Selection));
        auto* bar = qobject_cast<ToolbarLasso*>(tools.toolbar(Tool::Selection));
        paintStroke(work_, 100);
        work_->setWorkMode(5, false);
        drawSelection();
        bar->copy();
        QVERIFY(transforming(work_));
        // Below the limit the new layer is taken.
        buttonOf(bar->placeChoice(), 1)->click();
        QCOMPARE(bar->placeChoice()->checkedIndex(), 1);
        buttonOf(bar->placeChoice(), 0)->click();
        {
            // A room of eighty seats leaves one layer a seat, for every canvas.
            int folder = 100;
            // The limit stays in force after room goes out of scope, as the refused click below
            // expects.
            auto room = makeTestCanvas(home_, 16, &folder, 80);
            QVERIFY(room);
            QCOMPARE(CoreFunctionWidget::layerLimit(), 1);
        }
        buttonOf(bar->placeChoice(), 1)->click();
        // The refused choice leaves 0 checked, and button 0 is checked again.
        QCOMPARE(bar->placeChoice()->checkedIndex(), 0);
        QVERIFY(buttonOf(bar->placeChoice(), 0)->isChecked());
        // Ends the transform so that cleanup closes a work that is not in the middle of one.
        bar->cancel();
        QVERIFY(!transforming(work_));
    }

    // ---- Opacity row ---------------------------------------------------------------

    void opacityRow() {
        // An opacity of 1.0 shows as 100 on both the slider and the box.
        runtime_->setBucketOpacity(1.0);
        ToolbarPaint bar;
        QCOMPARE(bar.opacityRow()->slider()->value(), 100);
        QCOMPARE(bar.opacityRow()->box()->value(), 100);
        QCOMPARE(bar.samplingChoice()->checkedIndex(), 0);

        QSpinBox* box = bar.opacityRow()->box();
        auto* edit = box->findChild<QLineEdit*>();
        // Selecting all lets the typed keys replace the whole text, and each keystroke passes
        // through the box, the slider and the runtime setter, ending at 0.37.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("37"));
        QCOMPARE(bar.opacityRow()->slider()->value(), 37);
        QCOMPARE(runtime_->bucketOpacity(), 0.37);

        // Every change reaches the setter once, from either control.
        QList<double> calls;
        Toolbar host{QString(), QString()};
        // The row takes a getter and a setter. Its initial 0.5 shows as 50 without calling the
        // setter.
        OpacityRow row(
            &host, [] { return 0.5; }, [&calls](double v) { calls << v; });
        QCOMPARE(row.slider()->value(), 50);
        QVERIFY(calls.isEmpty());
        row.box()->setValue(37);
        QCOMPARE(calls, QList<double>{0.37});
        QCOMPARE(row.slider()->value(), 37);
        // A change from the slider also reaches the setter once, as 0.8, and the box shows it with
        // a percent suffix.
        row.slider()->setValue(80, true);
        QCOMPARE(calls, (QList<double>{0.37, 0.8}));
        QCOMPARE(row.box()->text(), QStringLiteral("80%"));
    }

    // ---- Shape, leaf pen, free transform -----------------------------------------------

    void shapeKindAndClearedChoice() {
        Tools tools;
        auto* bar = qobject_cast<ToolbarShape*>(tools.toolbar(Tool::Shape));
        QVERIFY(tools.switchTool(Tool::Shape));
        buttonOf(bar->shapeChoice(), 1)->click();
        QCOMPARE(bar->shapeKind(), 1);
        QVERIFY(tools.switchTool(Tool::Brush));
        QVERIFY(tools.switchTool(Tool::Shape));
        QCOMPARE(bar->shapeKind(), 1);  // kept across tool changes

        // The checked button clicked off clears the choice; entering again
        // starts with the first shape.
        buttonOf(bar->shapeChoice(), 1)->click();
        // A cleared choice reads -1. On entry it becomes shape 0, following shapeKindOnEnter.
        QCOMPARE(bar->shapeKind(), -1);
        QVERIFY(tools.switchTool(Tool::Brush));
        QVERIFY(tools.switchTool(Tool::Shape));
        QCOMPARE(bar->shapeKind(), 0);
        QVERIFY(buttonOf(bar->shapeChoice(), 0)->isChecked());
    }

    // The fill or erase choice lives in the engine (per member); the bar
    // shows it anew on every entry.
    void leafPenModeFromTheEngine() {
        Tools tools;
        auto* bar = qobject_cast<ToolbarLeafPen*>(tools.toolbar(Tool::LeafPen));
        QVERIFY(tools.switchTool(Tool::LeafPen));
        buttonOf(bar->modeChoice(), 1)->click();
        QVERIFY(work_->leafPenSubtract());
        work_->setLeafPenSubtract(false);
        // Re-reads the mode from the engine, which is where the bar takes its checked button.
        tools.setCurrentWorkState();  // the work area's change of work
        QCOMPARE(bar->modeChoice()->checkedIndex(), 0);
        work_->setLeafPenSubtract(true);
        tools.setCurrentWorkState();
        QCOMPARE(bar->modeChoice()->checkedIndex(), 1);
        buttonOf(bar->modeChoice(), 0)->click();
        QVERIFY(!work_->leafPenSubtract());
    }

    void freeTransformReturns() {
        Tools tools;
        QVERIFY(tools.switchTool(Tool::Eraser));
        QVERIFY(tools.switchTool(Tool::FreeTransform));
        // Confirming free transform goes back to the tool that was current before it, here the
        // eraser.
        tools.confirmCurrent();
        QCOMPARE(tools.currentTool(), Tool::Eraser);

        // Without a work neither the engine nor the tool changes.
        QVERIFY(tools.switchTool(Tool::FreeTransform));
        // With no current work, cancel leaves free transform as the current tool.
        runtime_->setCurrentWork(nullptr);
        tools.cancelCurrent();
        QCOMPARE(tools.currentTool(), Tool::FreeTransform);
    }

    // ---- View bars -----------------------------------------------------------------

    void zoomDirectionWithAlt() {
        Tools tools;
        QVERIFY(tools.switchTool(Tool::Magnifier));
        auto* bar = qobject_cast<ToolbarMagnifier*>(tools.toolbar(Tool::Magnifier));
        buttonOf(bar->directionChoice(), 1)->click();
        // Direction 1 is zoom out, so the engine's zoom-in flag is off.
        QCOMPARE(bar->zoomDirection(), 1);
        QVERIFY(!CoreFunctionWidget::zoomInFlag());

        // Alt pressed: the other way; released: back.
        Q_EMIT Setting::instance()->runTime.reverseMagnifier();
        QCOMPARE(bar->zoomDirection(), 0);
        QVERIFY(buttonOf(bar->directionChoice(), 0)->isChecked());
        QVERIFY(CoreFunctionWidget::zoomInFlag());
        Q_EMIT Setting::instance()->runTime.reverseMagnifier();
        QCOMPARE(bar->zoomDirection(), 1);
        QVERIFY(!CoreFunctionWidget::zoomInFlag());

        // The brush and back: zoom out again.
        QVERIFY(tools.switchTool(Tool::Brush));
        QVERIFY(tools.switchTool(Tool::Magnifier));
        // Re-entry shows the chosen direction and not a reversed one.
        QCOMPARE(bar->zoomDirection(), 1);
        QVERIFY(!CoreFunctionWidget::zoomInFlag());
    }

    void rotationBox() {
        ToolbarRotate bar;
        QSignalSpy rotated(work_, &EngineWork::canvasRotated);
        // The box holds 200 to 180, and the view turns to an absolute 180, of either sign.
        bar.angleBox()->setValue(200);
        QCOMPARE(bar.angleBox()->value(), 180);
        QCOMPARE(qRound(qAbs(work_->canvasWidget()->view()->rotation())), 180);

        // The work's report shows in the box without going back to the work.
        BarWorkLink::instance()->notifyCurrentWorkInfo(100, 45);
        // The reported angle of 45 only updates the box, while the view keeps 180. A box change
        // coming from the work therefore does not loop back to it.
        QCOMPARE(bar.angleBox()->value(), 45);
        QCOMPARE(qRound(qAbs(work_->canvasWidget()->view()->rotation())), 180);
        bar.angleBox()->setValue(-30);
        // A user change of the box turns the view, this time with its sign kept.
        QCOMPARE(qRound(work_->canvasWidget()->view()->rotation()), -30);
    }

    // ---- Text ----------------------------------------------------------------------

    void textDialogForms() {
        UIInputDialog dialog;
        QLabel* preview = dialog.preview();
        QVERIFY(preview);
        // The preview lives on the canvas, not in the dialog, which is why previewLabels counts
        // canvas children.
        QCOMPARE(preview->parentWidget(), work_->canvas());
        QCOMPARE(dialog.fontSize(), 36);
        QVERIFY(preview->styleSheet().contains(QStringLiteral("font-size:36px;")));

        dialog.editor()->setPlainText(QStringLiteral("春天<b>"));
        // Plain text makes the "<b>" show literally instead of as bold markup.
        QCOMPARE(preview->textFormat(), Qt::PlainText);
        QCOMPARE(preview->text(), QStringLiteral("春天<b>"));

        // The vertical form puts one character per line, including the bracket characters. The
        // alignment stays as it was.
        buttonOf(dialog.orientationChoice(), 1)->click();
        QCOMPARE(preview->text(), QStringLiteral("春\n天\n<\nb\n>"));
        QCOMPARE(preview->alignment(), Qt::AlignLeft | Qt::AlignTop);
        buttonOf(dialog.alignmentChoice(), 1)->click();
        QCOMPARE(preview->alignment(), Qt::AlignHCenter | Qt::AlignTop);
        // Going back to horizontal restores the typed text, and the chosen centre alignment
        // survives both changes.
        buttonOf(dialog.orientationChoice(), 0)->click();
        QCOMPARE(preview->text(), QStringLiteral("春天<b>"));
        QCOMPARE(preview->alignment(), Qt::AlignHCenter | Qt::AlignTop);

        // Sizes as typed restyle at once; clearing gives 0.
        dialog.sizeBox()->setEditText(QStringLiteral("5"));
        QCOMPARE(dialog.fontSize(), 5);
        QVERIFY(preview->styleSheet().contains(QStringLiteral("font-size:5px;")));
        dialog.sizeBox()->setEditText(QString());
        QCOMPARE(dialog.fontSize(), 0);
    }

    void textDialogEmptyAndClamp() {
        {
            UIInputDialog dialog;
            // OK with no text rejects the dialog and starts no transform.
            dialog.okButton()->click();
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QVERIFY(!transforming(work_));
        }
        // The preview is removed once the dialog is gone.
        QTRY_COMPARE(previewLabels(work_), 0);
        {
            // A size below the range is held to 12 when the text is placed.
            UIInputDialog dialog;
            dialog.editor()->setPlainText(QStringLiteral("A"));
            dialog.sizeBox()->setEditText(QStringLiteral("5"));
            dialog.okButton()->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            // On accept the size is held to 12, and the placed text starts a transform.
            QCOMPARE(dialog.fontSize(), 12);
            QVERIFY(transforming(work_));
            // Drops the placed text so that cleanup closes a work that is not transforming.
            work_->cancelTransform(false);
        }
    }

    void returnOutsideTheEditorPlaces() {
        UIInputDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.editor()->setPlainText(QStringLiteral("Z"));
        // A Return in the size field accepts the dialog and places the text. The editor itself is
        // a QTextEdit, so there a Return would insert a newline instead.
        QTest::keyClick(dialog.sizeBox()->lineEdit(), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(transforming(work_));
        work_->cancelTransform(false);
    }

    void textCancelReturnsToPreviousTool() {
        Tools tools;
        QSignalSpy switched(&tools, &Tools::switched);
        ModalAnswerer answer;
        // Answers the modal text dialog that switchTool opens with cancel, so switchTool returns
        // false and Brush stays current.
        answer.arm(QStringLiteral("cancel"));
        QVERIFY(!tools.switchTool(Tool::Text));
        QVERIFY(answer.answered());
        QCOMPARE(tools.currentTool(), Tool::Brush);
        // No switched signal may have carried Text, not even for a moment.
        for (const QList<QVariant>& args : qAsConst(switched)) {
            QVERIFY(args.at(0).toInt() != Tool::Text);
        }
        QTRY_COMPARE(previewLabels(work_), 0);
        QVERIFY(!transforming(work_));
    }

    // Spaces draw no pixel: nothing is placed and the tool goes back, as
    // for an empty text (the engine refuses a picture it cannot show).
    void spacesOnlyTextPlacesNothing() {
        Tools tools;
        ModalAnswerer answer;
        // The callback fills the dialog before it is answered with ok.
        answer.arm(QStringLiteral("ok"), 5000, [](QWidget* w) {
            qobject_cast<UIInputDialog*>(w)->editor()->setPlainText(QStringLiteral("   "));
        });
        QVERIFY(!tools.switchTool(Tool::Text));
        QVERIFY(answer.answered());
        QCOMPARE(tools.currentTool(), Tool::Brush);
        QVERIFY(!transforming(work_));
        QTRY_COMPARE(previewLabels(work_), 0);
    }

    void textToolWithoutWork() {
        runtime_->setCurrentWork(nullptr);
        Tools tools;
        // With no current work, no dialog opens and the tool switch succeeds. A confirm then goes
        // back to the brush.
        QVERIFY(tools.switchTool(Tool::Text));  // no dialog, the bar shows
        QCOMPARE(tools.currentTool(), Tool::Text);
        tools.confirmCurrent();
        QCOMPARE(tools.currentTool(), Tool::Brush);
    }

    // The whole road: the dialog places a text image on the canvas, the bar
    // transforms it and the confirm files one history entry.
    void textToolPlacesAndCommits() {
        Tools tools;
        const QList<QByteArray> before = layerPixels(work_);
        CoreFunctionWidget* c = work_->canvasWidget();
        // The history has to be written before the number is read, so the later count of history +
        // 1 is exact.
        QVERIFY(historyWritten(work_));
        const int history = c->latestHistoryNumber();

        ModalAnswerer answer;
        answer.arm(QStringLiteral("ok"), 5000, [](QWidget* w) {
            auto* d = qobject_cast<UIInputDialog*>(w);
            d->sizeBox()->setEditText(QStringLiteral("72"));
            d->editor()->setPlainText(QStringLiteral("Hi"));
        });
        QVERIFY(tools.switchTool(Tool::Text));
        // Checks that the modal window answered was the text dialog.
        QCOMPARE(answer.answeredClass(), QStringLiteral("UIInputDialog"));
        QVERIFY(transforming(work_));
        // The preview is gone as soon as the text has been placed on the canvas.
        QTRY_COMPARE(previewLabels(work_), 0);

        auto* bar = qobject_cast<ToolbarText*>(tools.toolbar(Tool::Text));
        buttonOf(bar->deformationChoice(), 1)->click();
        QCOMPARE(bar->deformationChoice()->checkedIndex(), 1);
        tools.confirmCurrent();
        QCOMPARE(tools.currentTool(), Tool::Brush);
        QVERIFY(!transforming(work_));
        QVERIFY(historyWritten(work_));
        // Exactly one history entry is filed for the whole place, transform and confirm sequence.
        QCOMPARE(c->latestHistoryNumber(), history + 1);

        const QList<QByteArray> after = layerPixels(work_);
        // The layer count is unchanged while the last layer's pixels differ, so the text lands in
        // an existing layer.
        QCOMPARE(after.size(), before.size());
        QVERIFY(after.last() != before.last());
    }

    // Pictures of the bars and the text dialog with the application style:
    // ZOV_SHOT_DIR=/tmp/shots keeps them there.
    void screenshot() {
        // Without ZOV_SHOT_DIR the test is skipped, so normal runs write no files.
        const QString out = qEnvironmentVariable("ZOV_SHOT_DIR");
        if (out.isEmpty()) {
            QSKIP("set ZOV_SHOT_DIR to keep pictures of the bars");
        }
        UI::applyAppStyle();
        Tools tools;
        QWidget window;
        window.setObjectName(QStringLiteral("shots"));
        window.setStyleSheet(QStringLiteral("QWidget#shots{background:#F0F0F1;}"));
        auto* column = new QVBoxLayout(&window);
        // Opens symmetry editing so the brush bar is pictured with its editing page.
        qobject_cast<ToolbarPen*>(tools.toolbar(Tool::Brush))->mirror()->openButton()->click();
        for (Tool::ToolId id :
             {Tool::Brush, Tool::Eraser, Tool::Selection, Tool::Bucket, Tool::LeafPen, Tool::Shape,
              Tool::Magnifier, Tool::RotateCanvas, Tool::FreeTransform, Tool::ImportImage}) {
            Toolbar* bar = tools.toolbar(id);
            // Each bar is taken out of the Tools stack and put into the window, one per row.
            bar->setParent(&window);
            bar->setMinimumWidth(1100);
            column->addWidget(bar);
            bar->show();
        }
        // Runs the eraser bar's entry step as if coming from the brush, so it is pictured in its
        // entered state.
        tools.toolbar(Tool::Eraser)->onEnter(Tool::Brush);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Waits for ZOV_SHOT_HOLD_MS, which is 0 when unset, before grabbing.
        QTest::qWait(qEnvironmentVariableIntValue("ZOV_SHOT_HOLD_MS"));
        window.grab().save(out + QStringLiteral("/bars.png"));

        UIInputDialog dialog;
        dialog.editor()->setPlainText(QStringLiteral("春风又绿江南岸"));
        buttonOf(dialog.orientationChoice(), 1)->click();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(qEnvironmentVariableIntValue("ZOV_SHOT_HOLD_MS"));
        dialog.grab().save(out + QStringLiteral("/text-dialog.png"));
        // The preview sits on the canvas, so it is grabbed there, apart from the dialog.
        work_->canvas()->grab().save(out + QStringLiteral("/text-preview.png"));
        for (Tool::ToolId id :
             {Tool::Brush, Tool::Eraser, Tool::Selection, Tool::Bucket, Tool::LeafPen, Tool::Shape,
              Tool::Magnifier, Tool::RotateCanvas, Tool::FreeTransform, Tool::ImportImage}) {
            // The bars are handed back to the Tools stack, which reparents them. Otherwise the
            // window, destroyed before tools, would delete them as its children.
            tools.toolbarStack()->addWidget(tools.toolbar(id));
        }
    }

private:
    // A closed loop in selection mode around the middle of the canvas.
    void drawSelection() {
        CoreFunctionWidget* c = work_->canvasWidget();
        // Presses at (60, 60) and moves through the other three corners. It releases at (60, 62),
        // near the start, so the loop closes.
        mouse(c, QEvent::MouseButtonPress, QPointF(60, 60));
        for (const QPointF& p : {QPointF(200, 60), QPointF(200, 200), QPointF(60, 200)}) {
            mouse(c, QEvent::MouseMove, p);
        }
        mouse(c, QEvent::MouseMove, QPointF(60, 62));
        mouse(c, QEvent::MouseButtonRelease, QPointF(60, 62));
    }
};

ZOV_WORK_TEST_MAIN(TstToolbars)
#include "tst_toolbars.moc"
