// A stroke painted live and the same record replayed give the same bytes.
//
// Live: the canvas feeds each input point to the sampler as it arrives (the
// smoothing of live input, stroke version 6) and draws the new dabs after
// every point. Replay: the manager feeds the recorded points a step at a time
// (4, 16 or 128 sampler points per step) and draws after each step. Both draw
// into a stroke surface of the same size with the same brush and seed; the
// stroke surface is what the canvas then merges into the layer by one common
// path, so equal stroke surfaces give equal layer pixels.
#include <google/protobuf/any.pb.h>

#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <memory>

#include "engine/history/draft_data.h"
#include "engine/history/replay_manager.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/history_entry.h"
#include "engine/render/canvas_view_fixture.h"
#include "engine/render/gl_fixture.h"
#include "engine/render/paint_surface.h"
#include "engine/render/stroke_sampler.h"
#include "engine/render/vertex_array_pool.h"
#include "fake_replay_canvas.h"
#include "history_fixture.h"

namespace {

constexpr int kW = 160;
constexpr int kH = 100;

Brush testBrush(bool dynamic) {
    Brush b;
    b.set_id("pen");
    b.set_width(7);
    b.set_smallwidth(2);
    b.set_maxwidth(1000);
    b.set_alpha(1);
    b.set_brushflow(0.7f);
    b.set_smallbrushflow(0.4f);
    b.set_roundness(1);
    b.set_hardness(0.6f);
    b.set_spacing(0.15f);
    b.set_ver(6);
    b.set_supportpressure(true);
    b.set_color(int(0xff2060c0));
    if (dynamic) {
        b.set_dynamicwidth(0.3f);
        b.set_dynamicbrushflow(0.4f);
        b.set_dynamicrot(40);
        b.set_dynamicspa(0.2f);
        b.set_usetexoffset(true);
    }
    return b;
}

DrawLine recordedLine() {
    DrawLine line;
    line.set_ver(6);
    line.set_randomseed(1234);
    line.set_penid("pen");
    for (int i = 0; i <= 45; ++i) {
        DrawPoint* p = line.add_points();
        p->set_x(float(12 + 3.1 * i));
        p->set_y(float(50 + 30 * std::sin(i * 0.17)));
        p->set_pressure(float(15 + 1.8 * i));
    }
    return line;
}

QByteArray bytesOf(PaintSurface* s) {
    uchar* p = s->readPixels();
    QByteArray bytes(reinterpret_cast<const char*>(p), kW * kH * 4);
    delete[] p;
    return bytes;
}

bool anyPainted(const QByteArray& rgba) {
    for (int i = 3; i < rgba.size(); i += 4) {
        if (rgba[i] != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

class TstReplayDeterminism : public QObject {
    Q_OBJECT
    GlFixture gl_;
    std::unique_ptr<CanvasView> view_;
    VertexArrayPool pool_;
    QTemporaryDir home_;

    std::unique_ptr<PaintSurface> surface() {
        auto s = std::make_unique<PaintSurface>(view_.get(), nullptr, nullptr, &pool_);
        s->setSize(kW, kH);
        return s;
    }

    // The canvas's live input: each point as it comes, then the new dabs.
    QByteArray paintLive(const DrawLine& line, const Brush& brush) {
        auto s = surface();
        StrokeSampler sampler;
        sampler.reset();
        sampler.setRandomSeed(line.randomseed(), brush.usetexoffset());
        const DrawPoint& first = line.points(0);
        sampler.moveTo(first.x(), first.y(), first.pressure(), 1);
        s->drawStroke(&sampler, &brush, QString(), 1.0f, nullptr);
        const int n = line.points_size();
        for (int i = 1; i < n; ++i) {
            const DrawPoint& p = line.points(i - 1);
            const DrawPoint& c = line.points(i);
            const float mx = (p.x() + c.x()) / 2;
            const float my = (p.y() + c.y()) / 2;
            const float mean = (p.pressure() + c.pressure()) / 2;
            if (i == 1) {
                // The first move only records its point.
            } else if (i == n - 1) {
                sampler.quadTo(p.x(), p.y(), c.x(), c.y(), c.pressure(), 6);
            } else {
                sampler.quadTo(p.x(), p.y(), mx, my, mean, 6);
            }
            s->drawStroke(&sampler, &brush, QString(), 1.0f, nullptr);
        }
        return bytesOf(s.get());
    }

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        useScratchHomes(home_);
        QVERIFY(gl_.create());
        view_ = canvasViewOf(kW, kH);
    }

    void cleanupTestCase() {
        view_.reset();
        gl_.destroy();
    }

    void liveAndReplayedStrokeMatch_data() {
        QTest::addColumn<int>("speed");
        QTest::addColumn<bool>("dynamic");
        QTest::newRow("speed 1") << 1 << false;
        QTest::newRow("speed 4, random dabs") << 4 << true;
        QTest::newRow("speed 32, random dabs") << 32 << true;
    }
    void liveAndReplayedStrokeMatch() {
        QFETCH(int, speed);
        QFETCH(bool, dynamic);
        Brush brush = testBrush(dynamic);
        const DrawLine line = recordedLine();
        const QByteArray live = paintLive(line, brush);
        QVERIFY(anyPainted(live));

        auto draft = scratchDraft(home_, QStringLiteral("draft%1").arg(speed));
        *draft->savedDrawData()->add_allactions() = wrapRecord(line, 1, 0, 0);
        auto stroke = surface();
        FakeReplayCanvas canvas;
        FakeReplayTimer timer;
        canvas.surfaces[int(ReplayCanvas::StrokeSurface::First)] = stroke.get();
        QByteArray replayed;
        canvas.onMerge = [&] { replayed = bytesOf(stroke.get()); };

        ReplayManager m;
        m.setCanvas(&canvas);
        m.setDraftData(draft.get());
        m.setTimer(&timer);
        m.setDispatcher([&brush](ReplayManager& r, const google::protobuf::Any& record) {
            UnwrappedEntry e;
            unwrapHistoryEntry(record, &e);
            DrawLine l;
            e.record.UnpackTo(&l);
            r.beginStroke(l, &brush);
        });
        m.setSpeed(speed);
        m.start(false, true);
        int steps = 0;
        while (m.state() == ReplayManager::Playing && timer.runNext()) {
            ++steps;
        }
        QCOMPARE(canvas.count("drawMemberStroke"), 1);
        if (speed == 1) {
            QVERIFY(steps > 10);  // really drawn in parts
        }
        QCOMPARE(replayed.size(), live.size());
        QVERIFY(replayed == live);
    }
};

QTEST_MAIN(TstReplayDeterminism)
#include "tst_replay_determinism.moc"
