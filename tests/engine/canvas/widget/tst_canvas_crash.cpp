// A child process paints strokes on a canvas (each committed stroke posts an
// autosave) and is killed with SIGKILL at random moments. Each time the
// draft must reopen, never damaged, holding the first k strokes in order for
// some k: a prefix of what was painted, nothing out of order or half-written.

#include <unistd.h>

#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include "engine/canvas/canvas_fixture.h"
#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/draft_data.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/ExportDraftInfoModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/history_entry.h"
#include "engine/render/brush_registry.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/vertex_array_pool.h"
#include "support/fresh_data_home.h"
#include "support/killed_child.h"
#include "support/reopen_draft.h"

namespace {

const char kChildFlag[] = "--canvas-crash-child";
constexpr int kSide = 64;

// Paints strokes with seeds 0, 1, 2, ... until killed.
int runChild(const QString& dataPath) {
    ImageDraftParams params(kSide, kSide, 300, QString());
    CoreFunctionWidget canvas(params);
    if (!showTestCanvas(&canvas))
        return 2;
    adoptTestDraft(&canvas, dataPath, QStringLiteral("crash"), kSide);
    Brush brush;
    brush.set_id("crash-brush");
    brush.set_alpha(100);
    brush.set_width(6);
    BrushRegistry::instance()->setMemberBrush(0, &brush);
    appendCurrentTestLayer(&canvas);
    // The parent starts its kill timer from here, so a slow start under a
    // busy machine still leaves time to paint.
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (int seed = 0;; ++seed) {
        {
            GlContextGuard guard(&canvas);
            canvas.memberTable()->state(0)->strokeBuffer->fill(0xFF00FF00u);
        }
        DrawLine* line = canvas.strokeInProgress();
        line->set_randomseed(seed);
        DrawPoint* p = line->add_points();
        p->set_x(float(seed % kSide));
        p->set_y(float(seed % kSide));
        const int x = seed % (kSide - 8);
        canvas.strokeRect() = IntRect(x, x, x + 8, x + 8);
        canvas.submitLine(0);
        QCoreApplication::processEvents();
    }
}

}  // namespace

class TestCanvasCrash : public QObject {
    Q_OBJECT
    QTemporaryDir home_;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        freshDataHome(home_);
    }

    void killedWhilePainting() {
        QRandomGenerator rng(20240611);
        int kills = 0;
        int longest = 0;
        for (int round = 0; round < 16; ++round) {
            const QString dataPath = home_.filePath(QStringLiteral("drafts/r%1").arg(round));
            QDir().mkpath(dataPath);
            const KilledChild child = runAndKill({kChildFlag, dataPath}, rng, 20, 900);
            QVERIFY2(child.failure.isEmpty(), qPrintable(child.failure));
            kills += child.killed;
            bool ok = false;
            auto d = reopenDraft(dataPath, &ok);
            QVERIFY2(ok,
                     qPrintable(QStringLiteral("round %1: the draft no longer opens").arg(round)));
            // Strokes trimmed out of the undo history went to the permanent
            // history first: together they are the strokes in painting order.
            QList<google::protobuf::Any> actions;
            for (const auto& a : d->workDrawData()->allactions())
                actions.append(a);
            for (const auto& a : d->workDrawData()->redoundoactions())
                actions.append(a);
            for (int i = 0; i < actions.size(); ++i) {
                UnwrappedEntry entry;
                QVERIFY(unwrapHistoryEntry(actions[i], &entry));
                DrawLine line;
                QVERIFY(entry.record.UnpackTo(&line));
                QCOMPARE(line.randomseed(), i);
            }
            longest = std::max(longest, int(actions.size()));
        }
        QVERIFY(kills > 10);
        QVERIFY2(longest > 0, "no stroke was ever saved");
    }
};

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (argc == 3 && qstrcmp(argv[1], kChildFlag) == 0) {
        QApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]));
    }
    QApplication app(argc, argv);
    TestCanvasCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_canvas_crash.moc"
