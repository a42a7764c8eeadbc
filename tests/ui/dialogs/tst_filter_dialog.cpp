// The filter dialog on real works: refusals without a work or while the
// animation plays; the Gaussian blur previewed with its defaults and after a
// slider release, applied by OK (the layer changes, a history step) and left
// bit-identical by cancel; the values whole-value pages send; the colour
// balance tone switch; pages without rows.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "engine/protobuf/LayerAction.pb.h"
#include "ui/dialogs/ui_filter_dialog.h"
#include "ui/dialogs/ui_filter_slider_item.h"
#include "engine/api/work_fixture.h"
#include "ui/dialogs/work_host.h"
#include "ui/kit/modal_answerer.h"
#include "ui/kit/zov_slider.h"
#include "ui/kit/zov_slider_rules.h"

using namespace work_fixture;

namespace {

// Rows are found by the object names row-0, row-1 and so on.
UIFilterSliderItem* row(QWidget* dialog, int index) {
    return dialog->findChild<UIFilterSliderItem*>(QStringLiteral("row-%1").arg(index));
}

// Moves the slider as a user does: a press off the handle, a drag to x and
// the release there; the value goes out on the release only.
void dragSlider(ZovSlider* slider, int x, bool* quietWhileDragging = nullptr,
                EngineWork* work = nullptr) {
    // The press is at the slider's middle height, 3 px in from whichever end the handle is farther
    // from.
    const int y = slider->height() / 2;
    const int handle = zov_slider_rules::handleFromValue(slider->width(), 12, slider->value(),
                                                         slider->minimum(), slider->maximum());
    const int start = handle < slider->width() / 2 ? slider->width() - 3 : 3;
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(start, y));
    // The record is serialized before the move and compared just after it, which shows whether
    // anything was sent during the drag; this happens only when both a flag and a work are given.
    const std::string before =
        work && work->filterParams() ? work->filterParams()->SerializeAsString() : std::string();
    // The move carries the left button in its button state, as a drag does.
    QMouseEvent move(QEvent::MouseMove, QPointF(x, y), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(slider, &move);
    if (quietWhileDragging && work) {
        *quietWhileDragging = work->filterParams()->SerializeAsString() == before;
    }
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
}

// The x where a dragged handle (grabbed at its middle, 6 px in) lands on
// `position` of a 300-pixel slider: the left edge p gives p * (positions + 1) / 288.
int xFor(int position, int positions) {
    // Returns the first left edge p in 0–288 whose integer result equals the position, plus 6 for
    // the grab point, or −1 when no edge lands there. For position 6 of 15, p × 16 / 288 first
    // reaches 6 at p = 108, so x is 114.
    for (int p = 0; p <= 288; ++p) {
        if (qint64(p) * (positions + 1) / 288 == position) {
            return p + 6;
        }
    }
    return -1;
}

template <typename T>
T* record(EngineWork* work) {
    return dynamic_cast<T*>(work->filterParams());
}

}  // namespace

class TestFilterDialog : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    EngineRuntime* runtime_ = nullptr;
    EngineWork* work_ = nullptr;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        runtime_ = startRuntime(home_);
    }

    // Each test gets a fresh 256 × 256 work at 300 PPI, shown and made current, with a stroke so
    // that filters have pixels to change and a history to compare.
    void init() {
        work_ = runtime_->newWork(QStringLiteral("filters"), 256, 256, 300);
        QVERIFY(show(work_));
        runtime_->setCurrentWork(work_);
        paintStroke(work_, 128);
        // Waits for the stroke's history, so later step counts start from a settled number.
        QVERIFY(historyWritten(work_));
    }

    void cleanup() {
        closeAndDelete(work_);
        work_ = nullptr;
        // Resets the animation flags that the refusal rows set, so they do not refuse later tests.
        Setting::instance()->menu.animationShown = false;
        Setting::instance()->runTime.isAnimationPlaying = false;
    }

    // A refusal comes when there is no current work, or while the animation plays with the
    // timeline shown; playing with the timeline hidden still opens the dialog. An empty message
    // means the dialog itself opens.
    void refusedWithoutWorkOrWhilePlaying_data() {
        QTest::addColumn<bool>("noWork");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<QString>("message");
        QTest::newRow("no work") << true << false << false
                                 << QStringLiteral("当前没有打开的作品文件！");
        QTest::newRow("playing") << false << true << true << QStringLiteral("请先停止播放动画！");
        QTest::newRow("timeline hidden") << false << false << true << QString();
        QTest::newRow("stopped") << false << true << false << QString();
    }
    void refusedWithoutWorkOrWhilePlaying() {
        QFETCH(bool, noWork);
        QFETCH(bool, shown);
        QFETCH(bool, playing);
        QFETCH(QString, message);
        if (noWork) {
            runtime_->setCurrentWork(nullptr);
        }
        Setting::instance()->menu.animationShown = shown;
        Setting::instance()->runTime.isAnimationPlaying = playing;
        QString seen;
        bool previewing = false;
        ModalAnswerer answer;
        // One answerer meets either the refusal box, answered with ok, or the filter dialog,
        // answered with cancel. previewing notes whether preview params were present at that
        // moment, which is true only when the dialog opened.
        answer.arm(message.isEmpty() ? QStringLiteral("cancel") : QStringLiteral("ok"), 5000,
                   [&](QWidget* w) {
                       previewing = work_->filterParams() != nullptr;
                       for (QLabel* l : w->findChildren<QLabel*>()) {
                           // Only labels ending in the full-width exclamation mark are taken as
                           // the message.
                           if (l->text().endsWith(QStringLiteral("！"))) {
                               seen = l->text();
                           }
                       }
                   });
        UIFilterDialog dialog;
        // run() returns once the answerer has answered.
        dialog.run(4);
        QVERIFY(answer.answered());
        QCOMPARE(seen, message);
        QCOMPARE(previewing, message.isEmpty());
        // No preview is left behind on any path.
        QVERIFY(!work_->filterParams());
    }

    void gaussianBlurOkAndCancel_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("ok") << true;
        QTest::newRow("cancel") << false;
    }
    void gaussianBlurOkAndCancel() {
        QFETCH(bool, accept);
        // Pixels and the history count are taken before the dialog opens, for the OK and cancel
        // checks below.
        const QList<QByteArray> before = layerPixels(work_);
        const int steps = work_->canvasWidget()->latestHistoryNumber();
        int defaultStep = -1;
        int releasedStep = -1;
        QString shown;
        ModalAnswerer answer;
        answer.arm(accept ? QStringLiteral("ok") : QStringLiteral("cancel"), 10000,
                   [&](QWidget* w) {
                       auto* blur = record<FilterAction_GaussianBlurParams>(work_);
                       QVERIFY(blur);
                       // The page opens with blur size 1 and step 0 and previews them before any
                       // move.
                       QCOMPARE(blur->blursize(), 1);
                       defaultStep = blur->blurstep();
                       bool quiet = false;
                       // xFor(6, 15) gives x = 114, which is position 6; quiet must come back true
                       // because the drag itself sends nothing.
                       dragSlider(row(w, 0)->slider(), xFor(6, 15), &quiet, work_);
                       QVERIFY(quiet);
                       // The field shows the value with two decimals.
                       shown = row(w, 0)->field()->text();
                       blur = record<FilterAction_GaussianBlurParams>(work_);
                       releasedStep = blur ? blur->blurstep() : -1;
                   });
        UIFilterDialog dialog;
        dialog.run(1);
        QCOMPARE(defaultStep, 0);
        QCOMPARE(releasedStep, 6);
        QCOMPARE(shown, QStringLiteral("6.00"));
        // After either button the preview is gone and the history has settled.
        QVERIFY(!work_->filterParams());
        QVERIFY(historyWritten(work_));
        const QList<QByteArray> after = layerPixels(work_);
        if (accept) {
            // OK changes the layer and adds at least one history step.
            QVERIFY(after != before);
            QVERIFY(work_->canvasWidget()->latestHistoryNumber() > steps);
        } else {
            // Cancel restores the layer bit for bit and adds no history step.
            QCOMPARE(after, before);
            QCOMPARE(work_->canvasWidget()->latestHistoryNumber(), steps);
        }
    }

    // Each row drags the page's first slider to a position and gives the field text and the number
    // sent. Sharpen at 100 per unit shows 2.97 and sends 2, and grain shows 15.62 and sends 15.
    // Dispersion and oil keep their fractions; oil at 10 per unit shows 5.40 for position 54.
    void wholeValuePagesSendTruncated_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("positions");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<float>("sent");
        QTest::newRow("sharpen 2.97") << 8 << 297 << 300 << QStringLiteral("2.97") << 2.0f;
        QTest::newRow("grain") << 4 << 1562 << 6000 << QStringLiteral("15.62") << 15.0f;
        QTest::newRow("mosaic") << 6 << 31 << 60 << QStringLiteral("31.00") << 31.0f;
        QTest::newRow("dispersion keeps the float")
            << 9 << 1063 << 2000 << QStringLiteral("10.63") << 10.63f;
        QTest::newRow("oil keeps the float") << 10 << 54 << 100 << QStringLiteral("5.40") << 5.4f;
    }
    void wholeValuePagesSendTruncated() {
        QFETCH(int, type);
        QFETCH(int, position);
        QFETCH(int, positions);
        QFETCH(QString, shown);
        QFETCH(float, sent);
        QString field;
        float got = -1;
        ModalAnswerer answer;
        // The dialog is cancelled afterwards, so the layer is left as it was.
        answer.arm(QStringLiteral("cancel"), 10000, [&](QWidget* w) {
            const int x = xFor(position, positions);
            // Some positions cannot be hit by a whole pixel, so rows must use ones that can.
            QVERIFY(x >= 0);
            dragSlider(row(w, 0)->slider(), x);
            QCOMPARE(row(w, 0)->slider()->value(), position);
            field = row(w, 0)->field()->text();
            // The number only shows the value: nothing to type into.
            QVERIFY(row(w, 0)->field()->isReadOnly());
            QCOMPARE(row(w, 0)->field()->focusPolicy(), Qt::NoFocus);
            // Each page previews its own message type; the chain reads the field that carries the
            // slider's value and leaves got at −1 if none matches.
            google::protobuf::Message* m = work_->filterParams();
            if (auto* p = dynamic_cast<FilterAction_SharpenParams*>(m)) {
                got = p->sharpness();
            } else if (auto* p = dynamic_cast<FilterAction_GrainParams*>(m)) {
                got = p->strength();
            } else if (auto* p = dynamic_cast<FilterAction_MosaicParams*>(m)) {
                got = float(p->size());
            } else if (auto* p = dynamic_cast<FilterAction_DispersionParams*>(m)) {
                got = p->strength();
                // Dispersion's centre stays at 0.5 while its strength moves.
                QCOMPARE(p->centerx(), 0.5f);
            } else if (auto* p = dynamic_cast<FilterAction_SimpleParams*>(m)) {
                got = p->strength();
            }
        });
        UIFilterDialog dialog;
        dialog.run(type);
        QCOMPARE(field, shown);
        QCOMPARE(got, sent);
    }

    void gridAndBloomResendAll() {
        bool checked = false;
        ModalAnswerer answer;
        answer.arm(QStringLiteral("cancel"), 10000, [&](QWidget* w) {
            auto* grid = record<FilterAction_GridParams>(work_);
            QVERIFY(grid);
            // Defaults of edge width 1 and grid distance 10 are sent as soon as the page opens.
            QCOMPARE(grid->edgew(), 1.0f);
            QCOMPARE(grid->griddist(), 10.0f);
            // Position 500 is 10 and position 1022 is 15.22, so grid distance starts at 5 and has
            // 100 positions per unit.
            dragSlider(row(w, 1)->slider(), xFor(1022, 9500));
            w->findChild<QCheckBox*>(QStringLiteral("color-grid"))
                ->setCheckState(Qt::PartiallyChecked);
            grid = record<FilterAction_GridParams>(work_);
            QVERIFY(!grid->colorgrid());  // only fully checked counts
            // Toggling a check box resends the whole record: the dragged distance, the untouched
            // edge width and the getline flag set by this box.
            w->findChild<QCheckBox*>(QStringLiteral("hide-grid"))->setChecked(true);
            grid = record<FilterAction_GridParams>(work_);
            QCOMPARE(grid->griddist(), 15.22f);
            QCOMPARE(grid->edgew(), 1.0f);
            QVERIFY(grid->getline());
            checked = true;
        });
        UIFilterDialog dialog;
        dialog.run(3);
        QVERIFY(checked);
    }

    void colourBalanceToneSwitch() {
        QStringList shown;
        ModalAnswerer answer;
        answer.arm(QStringLiteral("ok"), 10000, [&](QWidget* w) {
            auto* cb = record<FilterAction_ColorBalanceParams>(work_);
            QVERIFY(cb);
            // The page opens on midtones (index 1) with luminosity preserved.
            QVERIFY(cb->preserveluminosity());
            // Red 0.5 in the midtones.
            dragSlider(row(w, 0)->slider(), xFor(300, 400));
            cb = record<FilterAction_ColorBalanceParams>(work_);
            // Position 300 of 400, at 200 per unit from −1, is 0.5 for midtones red.
            QCOMPARE(cb->midtonesr(), 0.5f);
            auto* range = w->findChild<QComboBox*>(QStringLiteral("range"));
            QCOMPARE(range->currentIndex(), 1);
            // Switching to shadows (index 0) shows the shadows' zero values.
            range->setCurrentIndex(0);
            shown << row(w, 0)->field()->text() << row(w, 1)->field()->text();
            // The switch sends nothing.
            QCOMPARE(record<FilterAction_ColorBalanceParams>(work_)->midtonesr(), 0.5f);
            // A release in the shadows sends the shadows' values.
            dragSlider(row(w, 2)->slider(), xFor(100, 400));
            cb = record<FilterAction_ColorBalanceParams>(work_);
            // Position 100 gives −0.5 for shadows blue, while shadows red and midtones red keep
            // their values in the sent record.
            QCOMPARE(cb->shadowb(), -0.5f);
            QCOMPARE(cb->shadowr(), 0.0f);
            QCOMPARE(cb->midtonesr(), 0.5f);
            range->setCurrentIndex(1);
            shown << row(w, 0)->field()->text();
            // Back on midtones the red slider is again at 300, so each tone keeps its own
            // positions.
            QCOMPARE(row(w, 0)->slider()->value(), 300);
            w->findChild<QCheckBox*>(QStringLiteral("preserve"))->setChecked(false);
            // Unchecking preserve sends a record with that flag off.
            QVERIFY(!record<FilterAction_ColorBalanceParams>(work_)->preserveluminosity());
        });
        UIFilterDialog dialog;
        // The step count is taken before run(), since OK must add a history step.
        const int steps = work_->canvasWidget()->latestHistoryNumber();
        dialog.run(12);
        QCOMPARE(shown,
                 (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0.5")}));
        QVERIFY(work_->canvasWidget()->latestHistoryNumber() > steps);
    }

    void pagesWithoutRows_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("accept");
        QTest::newRow("invert ok") << 7 << true;
        QTest::newRow("invert cancel") << 7 << false;
        QTest::newRow("bright to transparent ok") << 0 << true;
    }
    // Pages with no sliders still preview on open; OK changes the layer and cancel leaves it
    // unchanged.
    void pagesWithoutRows() {
        QFETCH(int, type);
        QFETCH(bool, accept);
        const QList<QByteArray> before = layerPixels(work_);
        bool previewing = false;
        ModalAnswerer answer;
        answer.arm(accept ? QStringLiteral("ok") : QStringLiteral("cancel"), 10000,
                   [&](QWidget*) { previewing = work_->filterParams() != nullptr; });
        UIFilterDialog dialog;
        dialog.run(type);
        QVERIFY(previewing);
        // Pixels differ exactly when OK was pressed.
        QCOMPARE(layerPixels(work_) != before, accept);
    }
};

ZOV_WORK_TEST_MAIN(TestFilterDialog)
#include "tst_filter_dialog.moc"
