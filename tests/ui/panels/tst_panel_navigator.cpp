// The navigator panel on real works: slider positions zoom the work, the
// work's zoom moves slider and box without asking back, typing 1500 ends at
// 1499, the one-percent steps at the ends, and the mirror button following
// the current work's mirrored view.

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>

#include "engine/api/work_fixture.h"
#include "ui/kit/ui.h"
#include "ui/kit/zov_slider.h"
#include "ui/panels/navigator/panel_navigator.h"

using namespace work_fixture;

// One panel and one work are shared by every slot; later slots start from the zoom and current
// work that earlier ones leave.
class TestPanelNavigator : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    EngineRuntime* runtime_ = nullptr;
    EngineWork* work_ = nullptr;
    PanelNavigator* panel_ = nullptr;

    // Creates a 256×256 work. If it can be shown, it becomes the runtime's current work and the
    // panel is told directly. Returns nullptr when creation fails, which initTestCase checks.
    EngineWork* openWork() {
        EngineWork* work = runtime_->newWork(QStringLiteral("nav"), 256, 256, 72);
        if (work && show(work)) {
            runtime_->setCurrentWork(work);
            panel_->onCurrentWorkChanged(work);
        }
        return work;
    }

    // The zoom the work reports, through the signal the shell also relays.
    int reportedZoom(QSignalSpy& spy) { return spy.isEmpty() ? -1 : spy.last().first().toInt(); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        runtime_ = startRuntime(home_);
        // Must exist before openWork(), which calls into it.
        panel_ = new PanelNavigator(nullptr);
        panel_->move(400, 0);
        panel_->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel_));
        work_ = openWork();
        QVERIFY(work_);
    }

    void cleanupTestCase() {
        delete panel_;
        // Closes every open work, including ones a failed slot may have left.
        for (EngineWork* work : EngineWork::openWorks()) {
            closeAndDelete(work);
        }
    }

    // Slider position to zoom percent. From 1600 to 2600 each position is one percent: 1600→100,
    // 1601→101, 2600→1100. Above 2600 the steps grow (2601→1104), and below 1600 several positions
    // share a zoom (16 and 32 both give 2).
    void sliderZoomsTheWork_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("zoom");
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("16") << 16 << 2;
        QTest::newRow("32") << 32 << 2;
        QTest::newRow("40") << 40 << 3;
        QTest::newRow("1600") << 1600 << 100;
        QTest::newRow("1601") << 1601 << 101;
        QTest::newRow("2600") << 2600 << 1100;
        QTest::newRow("2601") << 2601 << 1104;
        QTest::newRow("3200") << 3200 << 3200;
    }
    void sliderZoomsTheWork() {
        QFETCH(int, position);
        QFETCH(int, zoom);
        // Moves the slider away from the target first, to 3100 when the target is 3000, so setting
        // the target is a real change. The spy is made afterwards and sees only that change.
        panel_->zoomSlider()->setValue(position == 3000 ? 3100 : 3000, true);
        QSignalSpy zoomed(work_, &EngineWork::canvasZoomed);
        panel_->zoomSlider()->setValue(position, true);
        QCOMPARE(panel_->zoomEdit()->value(), zoom);
        QCOMPARE(reportedZoom(zoomed), zoom);
    }

    // A zoom reported by the work moves both controls and asks nothing back.
    void reportedZoomMovesTheControls_data() {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("position");
        QTest::newRow("1 %") << 1 << 1;
        QTest::newRow("2 %") << 2 << 32;
        QTest::newRow("3 %") << 3 << 48;
        QTest::newRow("100 %") << 100 << 1600;
        QTest::newRow("1100 %") << 1100 << 2600;
        QTest::newRow("3200 %") << 3200 << 3200;
    }
    void reportedZoomMovesTheControls() {
        QFETCH(int, zoom);
        work_->setZoom(float(zoom) / 100.0f);
        QTEST(panel_->zoomSlider()->value(), "position");
        QCOMPARE(panel_->zoomEdit()->value(), zoom);
        QSignalSpy zoomed(work_, &EngineWork::canvasZoomed);
        // Feeding the same zoom back must not emit canvasZoomed, so the work and panel cannot
        // start a feedback loop.
        panel_->onCurrentWorkInfoChanged(zoom);
        QVERIFY(zoomed.isEmpty());
    }

    void typing1500Gives1499() {
        work_->setZoom(1.0f);
        QSignalSpy zoomed(work_, &EngineWork::canvasZoomed);
        // 1500 lies above 2600, where positions step by more than one percent; the work ends at
        // 1499 and the slider at 2714.
        panel_->zoomEdit()->setValue(1500);
        QCOMPARE(reportedZoom(zoomed), 1499);
        QCOMPARE(panel_->zoomEdit()->value(), 1499);
        QCOMPARE(panel_->zoomSlider()->value(), 2714);
    }

    // One-percent steps clamped at 1 and 3200. At 3200 the work still reports 3200 rather than
    // emitting nothing, since the check expects 3200 and not -1.
    void zoomSteps_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("zoomIn");
        QTest::addColumn<int>("to");
        QTest::newRow("150 in") << 150 << true << 151;
        QTest::newRow("150 out") << 150 << false << 149;
        QTest::newRow("3199 in") << 3199 << true << 3200;
        QTest::newRow("3200 in") << 3200 << true << 3200;
        QTest::newRow("1 out") << 1 << false << 1;
    }
    void zoomSteps() {
        QFETCH(int, from);
        QFETCH(bool, zoomIn);
        work_->setZoom(float(from) / 100.0f);
        QCOMPARE(panel_->zoomEdit()->value(), from);
        QSignalSpy zoomed(work_, &EngineWork::canvasZoomed);
        // The zoom-in/out request travels through the settings runtime signal, and the panel
        // reacts to it.
        Q_EMIT Setting::instance()->runTime.canvasZoom(zoomIn);
        QTEST(reportedZoom(zoomed), "to");
        QTEST(panel_->zoomEdit()->value(), "to");
    }

    void mirrorFollowsTheCurrentWork() {
        QPushButton* mirror = panel_->mirrorButton();
        // The work starts unmirrored, and the button matches.
        QVERIFY(!mirror->isChecked());
        QTest::mouseClick(mirror, Qt::LeftButton);
        QVERIFY(mirror->isChecked());
        QVERIFY(work_->isViewFlipped());
        QTest::mouseClick(mirror, Qt::LeftButton);
        QVERIFY(!work_->isViewFlipped());

        // A newly shown work starts unmirrored, and the button says so.
        EngineWork* other = openWork();
        QVERIFY(other);
        QVERIFY(!mirror->isChecked());
        QVERIFY(!other->isViewFlipped());
        // Back to a work whose view is mirrored (by the menu, say).
        other->setViewFlipped(true);
        // Handing the current work to the panel again makes it read the work's mirrored state, so
        // the button turns checked.
        panel_->onCurrentWorkChanged(other);
        QVERIFY(mirror->isChecked());
        QTest::mouseClick(mirror, Qt::LeftButton);
        QVERIFY(!other->isViewFlipped());
        // Restores work_ as current for the following slots, then closes the extra work.
        runtime_->setCurrentWork(work_);
        panel_->onCurrentWorkChanged(work_);
        closeAndDelete(other);
    }

    // With ZOV_SHOT_DIR set: a picture of the panel in the program's look.
    void screenshot() {
        const QString dir = qEnvironmentVariable("ZOV_SHOT_DIR");
        if (dir.isEmpty()) {
            QSKIP("ZOV_SHOT_DIR not set");
        }
        UI::applyAppStyle();
        paintStroke(work_, 120);
        // setZoom takes a factor: 1.5 is 150 %.
        work_->setZoom(1.5f);
        panel_->resize(220, 320);
        QTest::qWait(500);
        QVERIFY(panel_->grab().save(dir + QStringLiteral("/navigator.png")));
    }

    // With no current work, the slider, a zoom step and the fit button must leave work_ unzoomed.
    void withoutWorkNothingZooms() {
        runtime_->setCurrentWork(nullptr);
        panel_->onCurrentWorkChanged(nullptr);
        work_->setZoom(1.0f);
        QSignalSpy zoomed(work_, &EngineWork::canvasZoomed);
        panel_->zoomSlider()->setValue(2000, true);
        Q_EMIT Setting::instance()->runTime.canvasZoom(true);
        QTest::mouseClick(panel_->fitButton(), Qt::LeftButton);
        QVERIFY(zoomed.isEmpty());
        // The edit still follows the slider: position 2000 gives 100 + (2000 − 1600) = 500, and
        // neither the step nor the fit button moves it.
        QCOMPARE(panel_->zoomEdit()->value(), 500);
        // Restores the current work for anything run after this slot.
        runtime_->setCurrentWork(work_);
        panel_->onCurrentWorkChanged(work_);
    }
};

ZOV_WORK_TEST_MAIN(TestPanelNavigator)
#include "tst_panel_navigator.moc"
