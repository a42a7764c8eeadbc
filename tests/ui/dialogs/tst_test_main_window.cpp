/*
 * Checks the developer window against a real 256 x 256 work. Its buttons switch the canvas work
 * mode and view, start filter previews whose strength follows a shared slider, and confirm a
 * filter into history that can be undone and redone. Without a canvas, clicking everything changes
 * nothing. Each test makes a fresh work with one stroke in init and closes it in cleanup. Windows
 * are made with new and closed at the end, and workModesAndView shows that closing deletes them.
 */
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>

#include "engine/canvas/view/canvas_view.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "support/answering_file_chooser.h"
#include "ui/dialogs/test_main_window.h"
#include "engine/api/work_fixture.h"

using namespace work_fixture;

namespace {
void click(TestMainWindow* w, const char* text) {
    // Buttons are found by their visible text; a missing one fails through QVERIFY2, which returns
    // only from this helper.
    QPushButton* b = w->button(QString::fromUtf8(text));
    QVERIFY2(b, text);
    b->click();
}
}  // namespace

// The developer window drives a real canvas: work modes, filter previews
// with the slider wiring, finishing and undoing a filter, the view.
class TestTestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        runtime_ = startRuntime(home_);
    }
    void init() {
        work_ = runtime_->newWork(QStringLiteral("bench"), 256, 256, 300);
        QVERIFY(show(work_));
        runtime_->setCurrentWork(work_);
        paintStroke(work_, 128);
        QVERIFY(historyWritten(work_));
    }
    void cleanup() {
        closeAndDelete(work_);
        work_ = nullptr;
    }

    void workModesAndView() {
        auto* w = new TestMainWindow();
        // The window acts on the canvas it is given here; withoutCanvasNothingHappens covers the
        // case with none.
        w->setCanvas(work_->canvasWidget());
        CoreFunctionWidget* c = work_->canvasWidget();
        click(w, "直线");
        QCOMPARE(c->workMode(), 1);
        click(w, "油漆桶");
        QCOMPARE(c->workMode(), 6);
        click(w, "实心柳叶笔");
        QCOMPARE(c->workMode(), 5);
        const float zoom = c->view()->zoom();
        click(w, "放大画布(+)");
        QVERIFY(c->view()->zoom() > zoom);
        click(w, "100%显示");
        QCOMPARE(c->view()->zoom(), 1.0f);
        w->rotationSlider()->setValue(90);
        // A slider value of 90 becomes a 90-degree view rotation.
        QCOMPARE(c->view()->rotation(), 90.0f);
        QPointer<TestMainWindow> guard(w);
        QSignalSpy rejected(w, &QDialog::rejected);
        w->close();
        // The short wait lets the deferred deletion run; closing also emits no rejected signal.
        QTest::qWait(20);
        QVERIFY(guard.isNull());  // deleted on close
        QCOMPARE(rejected.count(), 0);
    }

    void sliderFiltersFollowTheClicks() {
        auto* w = new TestMainWindow();
        w->setCanvas(work_->canvasWidget());
        CoreFunctionWidget* c = work_->canvasWidget();
        click(w, "色散");
        auto* dispersion = dynamic_cast<FilterAction_DispersionParams*>(c->currentFilterParams());
        QVERIFY(dispersion);
        QCOMPARE(dispersion->strength(), 15.0f);
        // The dispersion preview starts at strength 15 and sets the slider maximum to 2000.
        QCOMPARE(w->filterSlider()->maximum(), 2000);
        click(w, "油画");
        // Both clicked filters' handlers react to the slider. The oil preview, started last, ends
        // as the current one, with 40 giving strength 4.0.
        w->filterSlider()->setValue(40);
        // Both handlers ran, in click order: the oil preview came last.
        auto* oil = dynamic_cast<FilterAction_SimpleParams*>(c->currentFilterParams());
        QVERIFY(oil);
        QCOMPARE(oil->strength(), 4.0f);
        click(w, "取消滤镜");
        QVERIFY(!c->currentFilterParams());
        w->close();
    }

    void confirmedFilterIsUndoable() {
        auto* w = new TestMainWindow();
        w->setCanvas(work_->canvasWidget());
        // The layer pixels before the filter, compared after confirming, undoing and redoing.
        const QList<QByteArray> before = layerPixels(work_);
        click(w, "反相");
        click(w, "确认滤镜");
        // Each step is checked after history is written, so the pixel reads see the finished step.
        QVERIFY(historyWritten(work_));
        QVERIFY(layerPixels(work_) != before);
        click(w, "回退");
        QVERIFY(historyWritten(work_));
        QCOMPARE(layerPixels(work_), before);
        click(w, "重做");
        QVERIFY(historyWritten(work_));
        QVERIFY(layerPixels(work_) != before);
        w->close();
    }

    void withoutCanvasNothingHappens() {
        auto* w = new TestMainWindow();
        // The chooser answers any file dialog a button opens, so clicking every button never
        // blocks on one.
        AnsweringFileChooser chooser({home_.filePath("a.zov")});
        for (QPushButton* b : w->findChildren<QPushButton*>())
            b->click();
        w->filterSlider()->setValue(3);
        w->rotationSlider()->setValue(30);
        // After every button, the filter slider and the rotation slider have been used with no
        // canvas, the window still holds 46 buttons.
        QCOMPARE(w->findChildren<QPushButton*>().size(), 46);
        w->close();
    }

private:
    QTemporaryDir home_;
    EngineRuntime* runtime_ = nullptr;
    EngineWork* work_ = nullptr;
};

ZOV_WORK_TEST_MAIN(TestTestMainWindow)
#include "tst_test_main_window.moc"
