// Records that must draw the same live, in undo and redo, and in the replay
// of the saved document, driven through the work as the panels and dialogs
// drive it: a stroke painted on the second animation frame stays on that
// frame; an image-size change stretches every layer with the GPU's linear
// filter, compared with a CPU reference of that stretch.

#include <QSignalSpy>
#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/api/engine_layer.h"
#include "engine/api/work_fixture.h"
#include "engine/canvas/pixel_reference.h"
#include "engine/history/action_fragment.h"
#include "engine/history/member_history.h"
#include "engine/protobuf/history_entry.h"

using namespace work_fixture;

namespace {

// Animation slots the panel runs (the work's animation operations).
constexpr int kOpenAnimation = 0;
constexpr int kAddFrame = 4;
constexpr int kDeleteSelectedFrame = 5;

void runAnimationOp(EngineWork* work, int slot) {
    auto* ops = work->animationOps();
    QVERIFY(ops && (*ops)[slot]);
    (*ops)[slot]();
}

EngineLayer* layerWithId(EngineWork* work, const QString& id) {
    for (EngineLayer* layer : work->layers(work->memberKey())) {
        if (layer->id() == id) {
            return layer;
        }
    }
    return nullptr;
}

// The frame id the newest stroke entry of the painter carries; -1 when
// there is none.
int newestStrokeFrame(EngineWork* work) {
    MemberHistory* history = work->canvasWidget()->history()->userRecord(0);
    for (int i = history->undo.size() - 1; i >= 0; --i) {
        UnwrappedEntry entry;
        const ActionFragment* fragment = history->undo.at(i);
        if (fragment->action() && unwrapHistoryEntry(*fragment->action(), &entry) &&
            entry.type == RecordType::DrawLine) {
            return entry.wrapped ? entry.frameId : 0;
        }
    }
    return -1;
}

// Opens the saved document in a replay work and plays it to the end.
EngineWork* replayToEnd(EngineRuntime* runtime, const QString& doc) {
    QString error;
    EngineWork* replay = runtime->openWorkFile(doc, &error, true);
    if (!replay) {
        qWarning() << "replay not opened:" << error;
        return nullptr;
    }
    QSignalSpy done(replay, &EngineWork::playComplete);
    if (!show(replay)) {
        runtime->deleteWork(replay);
        return nullptr;
    }
    replay->setReplaySpeed(32);
    if (done.isEmpty() && !done.wait(30000)) {
        runtime->deleteWork(replay);
        return nullptr;
    }
    return replay;
}

// The layer's bytes (GL rows) as the reference image the sampler reads.
QImage asImage(const QByteArray& bytes, int width, int height) {
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < height; ++y) {
        std::copy_n(bytes.constData() + size_t(y) * width * 4, size_t(width) * 4,
                    image.scanLine(y));
    }
    return image;
}

// The whole of `from` stretched over a width x height target as linear
// filtering samples it: each target pixel centre at the same relative place
// of the source, between its four nearest texels, clamped at the edges.
RefImage linearStretch(const QImage& from, int width, int height) {
    RefImage out(width, height);
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x) {
            sampleBilinear(from, (x + 0.5) / width, (row + 0.5) / height, out.at(x, row));
        }
    }
    return out;
}

}  // namespace

class TestWorkReplay : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    EngineRuntime* runtime_ = nullptr;
    int docs_ = 0;

    QString docPath(const QString& stem) {
        return home_.filePath(QStringLiteral("%1-%2.zov").arg(stem).arg(++docs_));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        runtime_ = startRuntime(home_);
        CoreFunctionWidget::setPenNear(false);
    }

    void cleanup() {
        for (EngineWork* work : EngineWork::openWorks()) {
            closeAndDelete(work);
        }
    }

    // Two frames: frame 2 shows a layer that frame 1 hides. The stroke on
    // frame 2 records frame 2, and its undo, redo and replay bring frame 2
    // back on screen from frame 1. Reopened, the draft's own record of the
    // frames still names the frame selected when it was saved (1): the
    // stroke must not take that one either.
    void strokeStaysOnItsFrame_data() {
        QTest::addColumn<bool>("reopened");
        QTest::newRow("new work") << false;
        QTest::newRow("reopened document") << true;
    }
    void strokeStaysOnItsFrame() {
        QFETCH(bool, reopened);
        EngineWork* work = runtime_->newWork(QStringLiteral("frames"), 160, 120, 300);
        QVERIFY(show(work));
        runAnimationOp(work, kOpenAnimation);
        QCOMPARE(work->selFrameId(), 1);
        runAnimationOp(work, kAddFrame);
        QCOMPARE(work->selFrameId(), 2);
        work->addLayer();  // shown by frame 2 only
        QString onlyTwo;
        for (EngineLayer* layer : work->layers(work->memberKey())) {
            if (layer->isCurrent()) {
                onlyTwo = layer->id();
            }
        }
        QVERIFY(!onlyTwo.isEmpty());
        // A frame added after frame 1 and deleted again: the history ends on
        // frame 1, so a replay reaches the stroke with frame 1 on screen.
        work->selectFrame(1);
        runAnimationOp(work, kAddFrame);
        QCOMPARE(work->selFrameId(), 3);
        runAnimationOp(work, kDeleteSelectedFrame);
        QCOMPARE(work->selFrameId(), 1);
        QVERIFY(!layerWithId(work, onlyTwo)->isVisible());
        if (reopened) {
            const QString doc = docPath(QStringLiteral("frames-saved"));
            QVERIFY(historyWritten(work));
            QVERIFY(work->saveTo(doc));
            closeAndDelete(work);
            QString error;
            work = runtime_->openWorkFile(doc, &error, false);
            QVERIFY2(work, qPrintable(error));
            QVERIFY(show(work));
            QCOMPARE(work->selFrameId(), 1);
        }

        work->selectFrame(2);
        EngineLayer* layer = layerWithId(work, onlyTwo);
        QVERIFY(layer && layer->isVisible());
        layer->setCurrent();
        const QList<QByteArray> blank = layerPixels(work);
        paintStroke(work, 60, 20, 140);
        QCOMPARE(newestStrokeFrame(work), 2);
        const QList<QByteArray> painted = layerPixels(work);
        QVERIFY(painted != blank);

        work->selectFrame(1);
        QVERIFY(!layerWithId(work, onlyTwo)->isVisible());
        QVERIFY(historyWritten(work));
        work->undo();
        QCOMPARE(work->selFrameId(), 2);
        QVERIFY(layerWithId(work, onlyTwo)->isVisible());
        QCOMPARE(layerPixels(work), blank);

        work->selectFrame(1);
        QVERIFY(historyWritten(work));
        work->redo();
        QCOMPARE(work->selFrameId(), 2);
        QVERIFY(layerWithId(work, onlyTwo)->isVisible());
        QCOMPARE(layerPixels(work), painted);
        QCOMPARE(newestStrokeFrame(work), 2);

        work->selectFrame(1);  // saved with frame 1 on screen
        const QString doc = docPath(QStringLiteral("frames"));
        QVERIFY(historyWritten(work));
        QVERIFY(work->saveTo(doc));
        closeAndDelete(work);

        EngineWork* replay = replayToEnd(runtime_, doc);
        QVERIFY(replay);
        QCOMPARE(replay->selFrameId(), 2);
        CoreFunctionWidget* c = replay->canvasWidget();
        std::unique_ptr<QList<Layer*>> stack(c->layersOf(0));
        bool shown = false;
        for (Layer* l : *stack) {
            if (QString::fromStdString(l->id()) == onlyTwo) {
                shown = l->isVisible();
            }
        }
        QVERIFY(shown);
        QCOMPARE(layerPixels(replay), painted);
        runtime_->deleteWork(replay);
    }

    // The image-size change of a small painted work, enlarged, reduced and
    // one way larger and the other smaller: every layer equals the linear
    // stretch of its old pixels within 2 per channel (the rasterizer takes
    // the filter weights in 1/256 steps and rounds each of its two
    // interpolations to a whole step). Undo gives the old pixels back, redo
    // and the replay of the saved document the stretched ones exactly.
    void imageSizeStretchesLinearly_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("enlarged") << 150 << 110;
        QTest::newRow("reduced") << 23 << 17;
        QTest::newRow("wider and lower") << 97 << 20;
    }
    void imageSizeStretchesLinearly() {
        QFETCH(int, width);
        QFETCH(int, height);
        constexpr int kWidth = 64;
        constexpr int kHeight = 48;
        EngineWork* work = runtime_->newWork(QStringLiteral("image"), kWidth, kHeight, 300);
        QVERIFY(show(work));
        paintStroke(work, 14, 6, 58);
        work->addLayer();
        // A slanted stroke on a second layer: edges at every angle.
        CoreFunctionWidget* c = work->canvasWidget();
        mouse(c, QEvent::MouseButtonPress, QPointF(8, 44));
        for (int i = 1; i <= 10; ++i) {
            mouse(c, QEvent::MouseMove, QPointF(8 + 5 * i, 44 - 3 * i));
        }
        mouse(c, QEvent::MouseButtonRelease, QPointF(58, 14));
        const QList<QByteArray> before = layerPixels(work);
        QCOMPARE(before.size(), 2);

        work->resizeCanvas(width, height, true, 0);  // as the image-size page asks
        QCOMPARE(work->canvasSize(), QSize(width, height));
        const QList<QByteArray> after = layerPixels(work);
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < before.size(); ++i) {
            const RefImage expected =
                linearStretch(asImage(before.at(i), kWidth, kHeight), width, height);
            const QByteArray& got = after.at(i);
            QCOMPARE(got.size(), width * height * 4);
            const QVector<uchar> actual(got.constBegin(), got.constEnd());
            QString message;
            const QString tag = QStringLiteral("image-size-%1-layer%2")
                                    .arg(QString::fromLatin1(QTest::currentDataTag()))
                                    .arg(i)
                                    .replace(QLatin1Char(' '), QLatin1Char('-'));
            QVERIFY2(matchesReference(expected, actual, 2, tag, &message), qPrintable(message));
        }

        QVERIFY(historyWritten(work));
        work->undo();
        QCOMPARE(work->canvasSize(), QSize(kWidth, kHeight));
        QCOMPARE(layerPixels(work), before);
        QVERIFY(historyWritten(work));
        work->redo();
        QCOMPARE(work->canvasSize(), QSize(width, height));
        QCOMPARE(layerPixels(work), after);

        const QString doc = docPath(QStringLiteral("image"));
        QVERIFY(historyWritten(work));
        QVERIFY(work->saveTo(doc));
        closeAndDelete(work);
        EngineWork* replay = replayToEnd(runtime_, doc);
        QVERIFY(replay);
        QCOMPARE(replay->canvasWidget()->canvasWidth(), width);
        QCOMPARE(replay->canvasWidget()->canvasHeight(), height);
        QCOMPARE(layerPixels(replay), after);
        runtime_->deleteWork(replay);
    }
};

ZOV_WORK_TEST_MAIN(TestWorkReplay)
#include "tst_work_replay.moc"
