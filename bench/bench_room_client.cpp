// A committed stroke from one room member's canvas to another's, against the
// real zov-service program on loopback. Two signed-in users enter one room
// through their work books (the program's socket, room data and history), both
// canvases real OpenGL canvases side by side in this process; member A paints
// a stroke with the mouse and the time is taken until member B's canvas has
// applied it: merged into A's seat layer on B's canvas and finished on the GPU
// (glFinish). The stroke first waits in A's upload batching timer (500 ms)
// before it is sent; that wait is reported apart from the rest:
//   wait     commit (the mouse release handled) -> A's socket wrote the frame
//   rest     A's socket wrote the frame -> applied on B's canvas, of it
//     relay  -> B's socket received the broadcast and handed it to the canvas
//     replay -> B's live replay drew the stroke and merged it into the layer
// each as median and p99 over --client_strokes (default 60) strokes, one at a
// time. Every stroke must be applied on B exactly once, and at the end A's
// layer and B's copy of it must hold the same pixels (within 1 per channel).
// Needs a display with OpenGL (xvfb-run -a); skipped without one.
#include "bench/bench_gl.h"

#include "app/gl_share_context.h"
#include "app/room_book_fixture.h"
#include "app/work_area_fixture.h"
#include "app/zov_work_book.h"
#include "engine/canvas/compose/layer_compositor.h"
#include "engine/history/member_history.h"
#include "engine/history/replay_manager.h"
#include "engine/render/layer.h"
#include "online/zov_api.h"
#include "service/room_client.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

using namespace workarea_fixture;
using namespace roomtest;

int gClientStrokes = 60;  // --client_strokes=N (bench_room's main reads it)

namespace {

constexpr int kWarmUpStrokes = 2;
// The stroke: a horizontal mouse drag in canvas pixels, one move every 10 px.
constexpr int kStrokeFromX = 60;
constexpr int kStrokeToX = 300;
constexpr int kStrokeStepX = 10;

struct Figures {
    double p50 = 0, p99 = 0;
};

Figures figuresOf(std::vector<double> ms) {
    Figures f;
    if (ms.empty()) {
        return f;
    }
    std::sort(ms.begin(), ms.end());
    f.p50 = ms[ms.size() / 2];
    f.p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    return f;
}

struct ClientResult {
    bool ran = false;  // the strokes were started
    int strokes = 0;
    Figures wait, rest, relay, replay;
    bool appliedOnce = false;
    bool samePicture = false;
    double seconds = 0;
};
ClientResult gClient;

// Runs the event loop until `done` holds (checked every few ms; the figures
// are taken in the signal handlers, not here) or timeoutMs passed. Unlike
// QTest::qWaitFor it never sleeps between rounds, so no event waits for it.
bool spinUntil(const std::function<bool()>& done, int timeoutMs) {
    if (done()) {
        return true;
    }
    QEventLoop loop;
    QTimer poll;
    QTimer deadline;
    bool ok = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            ok = true;
            loop.quit();
        }
    });
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { loop.quit(); });
    poll.start(5);
    deadline.setSingleShot(true);
    deadline.start(timeoutMs);
    loop.exec();
    return ok || done();
}

bool samePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.format() != b.format()) {
        return false;
    }
    for (int y = 0; y < a.height(); ++y) {
        const uchar* ra = a.constScanLine(y);
        const uchar* rb = b.constScanLine(y);
        for (int i = 0; i < a.bytesPerLine(); ++i) {
            if (std::abs(int(ra[i]) - int(rb[i])) > 1) {
                return false;
            }
        }
    }
    return true;
}

struct Member {
    QJsonObject user;
    int id() const { return int(ServiceProcess::idOf(user)); }
    QString token() const { return ServiceProcess::tokenOf(user); }
};

// Two members' work books in one room of a service of their own.
class RoomPair {
public:
    ~RoomPair() {
        Setting::instance()->team.inTeamMode = false;
        books_.clear();
    }

    bool setUp(QString* error) {
        if (!home_.isValid()) {
            *error = QStringLiteral("no temporary folder");
            return false;
        }
        // History caches and drafts go to the scratch folder.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home_.filePath(QStringLiteral("xdg-cache"))));
        startEngine(home_, &pen_);
        if (!service_.start(error)) {
            return false;
        }
        ZovApi::setServiceBase(service_.baseUrl());
        a_.user = service_.registerAndSignIn(QStringLiteral("13800000201"),
                                             QStringLiteral("secret-1"), error);
        b_.user = service_.registerAndSignIn(QStringLiteral("13800000202"),
                                             QStringLiteral("secret-1"), error);
        if (a_.user.isEmpty() || b_.user.isEmpty()) {
            return false;
        }
        const QJsonObject created = createRoom(service_, a_.user, 2);
        room_ = num(data(created), "roomId");
        serverAddress_ = data(created).value(QStringLiteral("serverAddress")).toString();
        if (room_ <= 0 || num(joinRoom(service_, room_, b_.user), "status") != 0) {
            *error = QStringLiteral("the room could not be made and joined");
            return false;
        }
        bookA_ = enter(a_);
        bookB_ = enter(b_);
        if (!bookA_ || !bookB_) {
            *error = QStringLiteral("a member's work book did not enter the room");
            return false;
        }
        return true;
    }

    CoreFunctionWidget* canvasA() const { return bookA_->work()->canvasWidget(); }
    CoreFunctionWidget* canvasB() const { return bookB_->work()->canvasWidget(); }
    ZovWorkBook* bookA() const { return bookA_; }
    ZovWorkBook* bookB() const { return bookB_; }

    // A's stroke with the mouse at height y; false when it was not committed.
    bool paintA(double y) {
        signIn(a_);
        CoreFunctionWidget* c = canvasA();
        const int strokes = c->submittedStrokes();
        bookA_->work()->setWorkMode(2, false);
        mouse(c, QEvent::MouseButtonPress, QPointF(kStrokeFromX, y));
        for (int x = kStrokeFromX + kStrokeStepX; x <= kStrokeToX; x += kStrokeStepX) {
            mouse(c, QEvent::MouseMove, QPointF(x, y));
        }
        mouse(c, QEvent::MouseButtonRelease, QPointF(kStrokeToX, y));
        return c->submittedStrokes() == strokes + 1;
    }

    // A's entries all confirmed by the room (the relay's answer taken).
    bool aConfirmed() const {
        CoreFunctionWidget* c = canvasA();
        MemberHistory* own = c->history()->findUserRecord(c->localMemberKey());
        return !c->uploadPending() && (!own || own->transfer.isEmpty());
    }

private:
    void signIn(const Member& m) { room_book::signIn(m.user); }

    ZovWorkBook* enter(const Member& m) {
        auto book = room_book::enter(m.user, room_, serverAddress_, int(books_.size()));
        if (!book) {
            return nullptr;
        }
        books_.push_back(std::move(book));
        return books_.back().get();
    }

    QTemporaryDir home_;
    Brush pen_ = roundBrush(12);
    ServiceProcess service_;
    Member a_, b_;
    qint64 room_ = 0;
    QString serverAddress_;
    std::vector<std::unique_ptr<ZovWorkBook>> books_;
    ZovWorkBook* bookA_ = nullptr;
    ZovWorkBook* bookB_ = nullptr;
};

// The moments of one stroke, in ns of one clock; 0 while not yet seen.
struct Moments {
    qint64 commit = 0, sent = 0, received = 0, applied = 0;
    int appliedCount = 0;  // changes of the seat layer after the broadcast came
    int stray = 0;         // changes no received broadcast explains
};

// One run: the room, the warm-up, the strokes, the final comparison.
bool measureStrokes(ClientResult* out, QString* error) {
    RoomPair pair;
    if (!pair.setUp(error)) {
        return false;
    }
    CoreFunctionWidget* ca = pair.canvasA();
    CoreFunctionWidget* cb = pair.canvasB();
    const int keyA = ca->localMemberKey();

    QElapsedTimer clock;
    clock.start();
    Moments m;
    bool measuring = false;
    int syncB = 0;
    int appliedTotal = 0;  // changes of the seat layer on B since the warm-up
    QObject hooks;
    // Sent: A's socket handed the upload's bytes to the system. A sends
    // nothing else while a stroke is out.
    QObject::connect(pair.bookA()->roomSocket(), &QWebSocket::bytesWritten, &hooks, [&] {
        if (measuring && m.sent == 0) {
            m.sent = clock.nsecsElapsed();
        }
    });
    // Received: the broadcast reached B's socket and the book handed it to the
    // canvas (the book's own handler runs first), which took it in.
    QObject::connect(pair.bookB()->roomSocket(), &QWebSocket::binaryMessageReceived, &hooks, [&] {
        if (measuring && m.received == 0 && cb->roomSyncPos() > syncB) {
            m.received = clock.nsecsElapsed();
        }
    });
    // Applied: the stroke merged into A's seat layer on B's canvas, the GPU
    // done with it. Layers of that seat made later are hooked when they show
    // up.
    QList<Layer*> hooked;
    const auto hookLayers = [&] {
        for (Layer* layer : *cb->compositor()->layers(keyA)) {
            if (hooked.contains(layer)) {
                continue;
            }
            hooked << layer;
            QObject::connect(layer, &Layer::layerContentChanged, &hooks, [&] {
                ++appliedTotal;
                if (!measuring) {
                    return;
                }
                if (QOpenGLContext* gl = QOpenGLContext::currentContext()) {
                    gl->functions()->glFinish();
                }
                if (m.received == 0) {
                    ++m.stray;
                    return;
                }
                ++m.appliedCount;
                if (m.applied == 0) {
                    m.applied = clock.nsecsElapsed();
                }
            });
        }
    };

    // Warm-up strokes: shaders, and the member's brush and user record go to
    // the room with the first ones.
    for (int i = 0; i < kWarmUpStrokes; ++i) {
        const int before = cb->roomSyncPos();
        if (!pair.paintA(60 + 40 * i) ||
            !spinUntil([&] { return pair.aConfirmed() && cb->roomSyncPos() > before; }, 10000)) {
            *error = QStringLiteral("a warm-up stroke did not reach the peer");
            return false;
        }
    }
    // B's live replay finishes the warm-up strokes.
    spinUntil([] { return false; }, 1500);
    hookLayers();
    if (hooked.isEmpty()) {
        *error = QStringLiteral("the peer's canvas has no layer of the painter's seat");
        return false;
    }
    appliedTotal = 0;

    std::vector<double> wait, rest, relay, replay;
    bool once = true;
    out->ran = true;
    const int strokes = std::max(1, gClientStrokes);
    for (int i = 0; i < strokes; ++i) {
        m = Moments();
        syncB = cb->roomSyncPos();
        measuring = true;
        const bool committed = pair.paintA(140 + 45 * (i % 24));
        m.commit = clock.nsecsElapsed();
        if (!committed) {
            *error = QStringLiteral("a stroke was not committed on A's canvas");
            return false;
        }
        if (!spinUntil([&] { return m.applied != 0 && pair.aConfirmed(); }, 10000)) {
            std::fprintf(stderr,
                         "room client: stroke %d: sent %d, received %d, applied %d, confirmed "
                         "%d\n",
                         i, m.sent != 0, m.received != 0, m.applied != 0, int(pair.aConfirmed()));
            once = false;
            break;
        }
        hookLayers();
        // A stroke merged twice shows as a second change of the layer
        // before B's live replay runs out of records.
        ReplayManager* replayB = cb->replayManager();
        spinUntil([replayB] { return !replayB || !replayB->isPlaying(); }, 5000);
        measuring = false;
        if (m.appliedCount != 1 || m.stray != 0 || m.sent == 0) {
            std::fprintf(stderr,
                         "room client: stroke %d applied %d times, %d changes before its "
                         "broadcast came (sent %d)\n",
                         i, m.appliedCount, m.stray, m.sent != 0);
            once = false;
        }
        const auto ms = [](qint64 from, qint64 to) { return (to - from) / 1e6; };
        wait.push_back(ms(m.commit, m.sent));
        rest.push_back(ms(m.sent, m.applied));
        relay.push_back(ms(m.sent, m.received));
        replay.push_back(ms(m.received, m.applied));
    }
    measuring = false;
    // Nothing more arrives late, and both canvases hold the same seat layer.
    spinUntil([] { return false; }, 500);
    bool same = false;
    if (Layer* own = ca->currentLayerOf(keyA)) {
        for (Layer* copy : *cb->compositor()->layers(keyA)) {
            if (copy->id() == own->id()) {
                std::unique_ptr<QImage> mine(ca->layerImage(own));
                std::unique_ptr<QImage> theirs(cb->layerImage(copy));
                same = mine && theirs && samePixels(*mine, *theirs);
            }
        }
    }
    out->strokes = int(wait.size());
    out->wait = figuresOf(wait);
    out->rest = figuresOf(rest);
    out->relay = figuresOf(relay);
    out->replay = figuresOf(replay);
    out->appliedOnce = once && out->strokes == strokes && appliedTotal == strokes;
    if (appliedTotal != out->strokes) {
        std::fprintf(stderr,
                     "room client: %d strokes timed, %d changes of the seat layer on the peer\n",
                     out->strokes, appliedTotal);
    }
    out->samePicture = same;
    out->seconds = clock.nsecsElapsed() / 1e9;
    return true;
}

void BM_RoomStrokeToPeerCanvas(benchmark::State& state) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        state.SkipWithError("needs a display with OpenGL: run bench_room under xvfb-run -a");
        return;
    }
    // The program's debug lines would flood the console; warnings stay.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    if (!glshare::ensure()) {
        state.SkipWithError("no shared OpenGL context");
        return;
    }
    for (auto _ : state) {
        gClient = ClientResult();
        QString error;
        if (!measureStrokes(&gClient, &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        state.SetIterationTime(gClient.seconds);
    }
    glshare::release();
    state.counters["strokes"] = gClient.strokes;
    state.counters["wait_p50_ms"] = gClient.wait.p50;
    state.counters["wait_p99_ms"] = gClient.wait.p99;
    state.counters["rest_p50_ms"] = gClient.rest.p50;
    state.counters["rest_p99_ms"] = gClient.rest.p99;
    state.counters["relay_p50_ms"] = gClient.relay.p50;
    state.counters["relay_p99_ms"] = gClient.relay.p99;
    state.counters["replay_p50_ms"] = gClient.replay.p50;
    state.counters["replay_p99_ms"] = gClient.replay.p99;
}

BENCHMARK(BM_RoomStrokeToPeerCanvas)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

// The application object of the client part: made when there is a display to
// show the canvases on, before any benchmark runs (the other parts then share
// it as their QCoreApplication).
void startRoomClientApplication(int argc, char** argv) {
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY") ||
                         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (!display) {
        return;
    }
    useBenchGlFormat();
    static int appArgc = 1;
    static char* appArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    new QApplication(appArgc, appArgv);
}

void endRoomClientApplication() {
    delete qobject_cast<QApplication*>(QCoreApplication::instance());
}

// The one-line summary; false when a stroke was not applied exactly once on the
// peer or the two canvases ended with different pictures.
bool printRoomClientSummary() {
    if (!gClient.ran) {
        return true;  // filtered out or skipped
    }
    std::printf(
        "room client: %d strokes (mouse, %d px, a move every %d px) from A's canvas to B's through "
        "zov-service on loopback: commit -> sent (A's 500 ms upload batching) median %.1f ms, p99 "
        "%.1f ms; sent -> applied on B's canvas median %.1f ms, p99 %.1f ms (relay to B's socket "
        "median %.1f ms, p99 %.1f ms; B's live replay median %.1f ms, p99 %.1f ms); every stroke "
        "applied once: %s; the same pixels on both canvases: %s\n",
        gClient.strokes, kStrokeToX - kStrokeFromX, kStrokeStepX, gClient.wait.p50,
        gClient.wait.p99, gClient.rest.p50, gClient.rest.p99, gClient.relay.p50, gClient.relay.p99,
        gClient.replay.p50, gClient.replay.p99, gClient.appliedOnce ? "yes" : "NO",
        gClient.samePicture ? "yes" : "NO");
    return gClient.appliedOnce && gClient.samePicture;
}
