// Room works painting together against the real service: two signed-in
// users enter one room through their work books (socket, room data, history),
// each paints strokes on its own seat's layer with the mouse, and after the
// traffic settles both canvases hold the same layer pixels; a third work that
// enters later catches up from the room's history to the same pixels; a
// member that sends records for a seat it does not control changes nothing.
//
// The works share one process, so the signed-in user of the settings is
// switched to each work's user while that work is opened and painted.

#include <QImage>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "app/gl_share_context.h"
#include "app/zov_work_book.h"
#include "engine/api/work/engine_work.h"
#include "engine/canvas/compose/layer_compositor.h"
#include "engine/history/action_fragment.h"
#include "engine/history/member_history.h"
#include "engine/history/replay_manager.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/history_entry.h"
#include "engine/render/layer.h"
#include "online/zov_api.h"
#include "room_book_fixture.h"
#include "service/room_client.h"
#include "team/paint_frames.h"
#include "team/tandem_helper.h"
#include "work_area_fixture.h"

using namespace workarea_fixture;
using namespace roomtest;

namespace {

int g_syncPrompts = 0;
int g_syncAnswer = 0;
int countingSyncPrompt() {
    ++g_syncPrompts;
    return g_syncAnswer;
}

int g_disconnectPrompts = 0;
int countingDisconnectPrompt() {
    ++g_disconnectPrompts;
    return 0;  // leave
}

struct Member {
    QJsonObject user;
    int id() const { return int(ServiceProcess::idOf(user)); }
    QString token() const { return ServiceProcess::tokenOf(user); }
};

// The layer pixels of every member key, by layer id.
using LayerPixels = QMap<QString, QImage>;

LayerPixels layerPixels(CoreFunctionWidget* c, const QList<int>& keys) {
    LayerPixels out;
    for (int key : keys) {
        for (Layer* layer : *c->compositor()->layers(key)) {
            std::unique_ptr<QImage> image(c->layerImage(layer));
            if (image) {
                out.insert(QString::fromStdString(layer->id()), *image);
            }
        }
    }
    return out;
}

bool painted(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (row[x] != 0) {
                return true;
            }
        }
    }
    return false;
}

// Every channel of every pixel within 1.
bool samePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = a.constScanLine(y);
        const auto* rb = b.constScanLine(y);
        for (int i = 0; i < a.bytesPerLine(); ++i) {
            if (std::abs(int(ra[i]) - int(rb[i])) > 1) {
                return false;
            }
        }
    }
    return true;
}

// The layers both canvases hold agree, and `mustHave` are among them.
bool agree(const LayerPixels& a, const LayerPixels& b, const QStringList& mustHave, QString* why) {
    for (const QString& id : mustHave) {
        if (!a.contains(id) || !b.contains(id)) {
            *why = QStringLiteral("layer %1 missing").arg(id);
            return false;
        }
    }
    bool same = true;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        if (b.contains(it.key()) && !samePixels(it.value(), b.value(it.key()))) {
            *why += QStringLiteral("layer %1 differs; ").arg(it.key());
            same = false;
        }
    }
    return same;
}

}  // namespace

class TestRoomCanvasPaint : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    Brush pen_ = roundBrush(12);
    ServiceProcess service_;
    Member a_, b_, c_, d_;
    qint64 room_ = 0;
    QString serverAddress_;
    std::vector<std::unique_ptr<ZovWorkBook>> books_;

    void signIn(const Member& m) { room_book::signIn(m.user); }

    // A work book of the room for `m`, shown, its history caught up.
    ZovWorkBook* enter(const Member& m) {
        auto book = room_book::enter(m.user, room_, serverAddress_, int(books_.size()));
        if (!book) {
            return nullptr;
        }
        books_.push_back(std::move(book));
        return books_.back().get();
    }

    // A horizontal stroke with the mouse on the book's canvas, as `m`.
    bool paint(ZovWorkBook* book, const Member& m, double y) {
        signIn(m);
        EngineWork* work = book->work();
        CoreFunctionWidget* c = work->canvasWidget();
        const int strokes = c->submittedStrokes();
        work->setWorkMode(2, false);
        mouse(c, QEvent::MouseButtonPress, QPointF(60, y));
        for (int x = 70; x <= 300; x += 10) {
            mouse(c, QEvent::MouseMove, QPointF(x, y));
        }
        mouse(c, QEvent::MouseButtonRelease, QPointF(300, y));
        if (c->submittedStrokes() != strokes + 1) {
            qWarning() << "stroke not committed: ready" << c->canvasReady() << "blocked"
                       << c->inputBlocked() << "operation" << c->activeOperation() << "visible"
                       << c->isVisible() << "layer" << c->currentLayerOf(c->localMemberKey());
            return false;
        }
        return true;
    }

    int lastSeq() { return messageList(service_, room_, a_.user).size(); }

    // Every canvas has had its own entries confirmed by the room, taken the
    // room's last message and replayed it.
    bool settled(const QList<CoreFunctionWidget*>& canvases) {
        return QTest::qWaitFor(
            [&] {
                const int last = lastSeq();
                for (CoreFunctionWidget* c : canvases) {
                    MemberHistory* own = c->history()->findUserRecord(c->localMemberKey());
                    if (c->roomSyncPos() != last || !c->roomLiveReady() || c->uploadPending() ||
                        (own && !own->transfer.isEmpty()) || c->pendingRoomMessageCount() > 0 ||
                        (c->replayManager() && c->replayManager()->isPlaying())) {
                        return false;
                    }
                }
                return true;
            },
            20000);
    }

    static QString currentLayerId(CoreFunctionWidget* c) {
        Layer* layer = c->currentLayerOf(c->localMemberKey());
        return layer ? QString::fromStdString(layer->id()) : QString();
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        // As in the program: every canvas shares its textures.
        QVERIFY(glshare::ensure());
        startEngine(home_, &pen_);
        QString error;
        QVERIFY2(service_.start(&error), qPrintable(error));
        ZovApi::setServiceBase(service_.baseUrl());
        const QStringList phones{"13800000101", "13800000102", "13800000103", "13800000104"};
        Member* members[] = {&a_, &b_, &c_, &d_};
        for (int i = 0; i < 4; ++i) {
            members[i]->user = service_.registerAndSignIn(phones[i], "secret-1", &error);
            QVERIFY2(!members[i]->user.isEmpty(), qPrintable(error));
        }
        const QJsonObject created = createRoom(service_, a_.user, 4);
        room_ = num(data(created), "roomId");
        QVERIFY(room_ > 0);
        serverAddress_ = data(created).value("serverAddress").toString();
        for (const Member* m : {&b_, &c_, &d_}) {
            QCOMPARE(num(joinRoom(service_, room_, m->user), "status"), 0);
        }
    }

    void cleanupTestCase() {
        Setting::instance()->team.inTeamMode = false;
        books_.clear();
        glshare::release();
    }

    void twoMembersPaintTheSamePicture() {
        ZovWorkBook* bookA = enter(a_);
        QVERIFY(bookA);
        ZovWorkBook* bookB = enter(b_);
        QVERIFY(bookB);
        CoreFunctionWidget* ca = bookA->work()->canvasWidget();
        CoreFunctionWidget* cb = bookB->work()->canvasWidget();
        // Each member paints on the seat the room gave it.
        QCOMPARE(ca->localMemberKey(), 1);
        QCOMPARE(cb->localMemberKey(), 2);

        QVERIFY(paint(bookA, a_, 100));
        QVERIFY(paint(bookB, b_, 160));
        QVERIFY(paint(bookA, a_, 220));
        QTest::qWait(100);
        QVERIFY(paint(bookB, b_, 280));
        QVERIFY(settled({ca, cb}));
        QVERIFY(lastSeq() >= 4);

        const QStringList mine{currentLayerId(ca), currentLayerId(cb)};
        const LayerPixels pa = layerPixels(ca, {1, 2});
        const LayerPixels pb = layerPixels(cb, {1, 2});
        for (const QString& id : mine) {
            QVERIFY2(pa.contains(id) && painted(pa.value(id)), qPrintable(id));
        }
        QString why;
        QVERIFY2(agree(pa, pb, mine, &why), qPrintable(why));
    }

    void aLateMemberCatchesUpFromTheHistory() {
        QCOMPARE(int(books_.size()), 2);
        CoreFunctionWidget* ca = books_[0]->work()->canvasWidget();
        const QStringList mine{currentLayerId(ca),
                               currentLayerId(books_[1]->work()->canvasWidget())};
        ZovWorkBook* bookC = enter(c_);
        QVERIFY(bookC);
        CoreFunctionWidget* cc = bookC->work()->canvasWidget();
        QCOMPARE(cc->localMemberKey(), 3);
        QVERIFY(settled({ca, cc}));
        // ZOV_SHOT_HOLD_MS keeps the three works on screen that long, for a
        // look at them (import -window root).
        QTest::qWait(qEnvironmentVariableIntValue("ZOV_SHOT_HOLD_MS"));
        QString why;
        QVERIFY2(agree(layerPixels(ca, {1, 2}), layerPixels(cc, {1, 2}), mine, &why),
                 qPrintable(why));
    }

    void recordsForAnotherSeatChangeNothing() {
        QCOMPARE(int(books_.size()), 3);
        QList<CoreFunctionWidget*> canvases;
        for (const auto& book : books_) {
            canvases << book->work()->canvasWidget();
        }
        CoreFunctionWidget* ca = canvases[0];
        const LayerPixels before = layerPixels(ca, {1, 2, 3});

        // D sits on seat 4 and sends one of A's strokes for seat 1, moved
        // down, under a number no member has taken yet.
        MemberHistory* local = ca->history()->findUserRecord(1);
        QVERIFY(local && !local->undo.isEmpty());
        UnwrappedEntry entry;
        QVERIFY(unwrapHistoryEntry(*local->undo.last()->action(), &entry));
        DrawLine line;
        QVERIFY(entry.record.UnpackTo(&line));
        for (DrawPoint& p : *line.mutable_points()) {
            p.set_y(p.y() + 200);
        }
        PaintMsg msg;
        msg.set_key(1);
        msg.set_userid(a_.id());
        msg.mutable_msg()->PackFrom(line);
        google::protobuf::Any record;
        record.PackFrom(msg);
        const PaintFrames frames = makePaintMsgFrames({}, {record}, 500, 500);
        QCOMPARE(frames.size(), 1);
        RoomClient forger;
        QVERIFY(forger.open(serverAddress_, room_, d_.id(), d_.token()));
        const QJsonObject sent = decodeFrame(frames.first());
        QVERIFY(!sent.isEmpty());
        forger.send(sent);
        QVERIFY(!forger.waitFor(QStringLiteral("paint.broadcast")).isEmpty());

        QVERIFY(settled(canvases));
        QString why;
        for (CoreFunctionWidget* c : canvases) {
            QVERIFY2(agree(before, layerPixels(c, {1, 2, 3}), {}, &why), qPrintable(why));
        }
        QCOMPARE(layerPixels(ca, {1, 2, 3}).size(), before.size());
    }

    // A history file that cannot be fetched is not waited for: the painter
    // is asked, and either the history is asked for again or the room is left.
    void aFailedHistoryDownloadOffersRetryOrLeave_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("重试") << 1;
        QTest::newRow("退出房间") << 0;
    }
    void aFailedHistoryDownloadOffersRetryOrLeave() {
        QFETCH(int, answer);
        if (books_.empty()) {
            QVERIFY(enter(a_));
        }
        ZovWorkBook* book = books_[0].get();
        signIn(a_);
        ZovWorkBook::setSyncFailedPrompt(&countingSyncPrompt);
        g_syncPrompts = 0;
        g_syncAnswer = answer;
        QSignalSpy again(book->work(), &EngineWork::teamLoadHistoryData);
        QSignalSpy leave(&Setting::instance()->team, &setting::Team::prepareExitRoom);
        QSharedPointer<HistoryPaintData> list(new HistoryPaintData);
        auto item = std::make_unique<HistoryPaintItem>();
        item->type = 1;
        item->msg = QStringLiteral("http://127.0.0.1:1/history/1.zip");  // nobody listens
        list->items.push_back(std::move(item));
        qobject_cast<TandemHelper*>(book->work()->teamHelper())->loadHistoryFrom(list, 0);
        QTRY_COMPARE_WITH_TIMEOUT(g_syncPrompts, 1, 10000);
        if (answer == 1) {
            QTRY_COMPARE(again.count(), 1);
            QCOMPARE(leave.count(), 0);
            QTRY_VERIFY(book->work()->canvasWidget()->roomLiveReady());
        } else {
            QTRY_COMPARE(leave.count(), 1);
            QCOMPARE(leave.at(0).at(0).toBool(), true);
            QCOMPARE(again.count(), 0);
            // The work area leaves through the service: its reply ends room
            // mode and the service lets this member's socket go. Both come
            // late on a loaded machine and must not land in the next case.
            QTRY_VERIFY_WITH_TIMEOUT(!Setting::instance()->team.inTeamMode, 20000);
            QTRY_VERIFY_WITH_TIMEOUT(
                book->roomSocket()->state() == QAbstractSocket::UnconnectedState, 20000);
        }
        ZovWorkBook::setSyncFailedPrompt(nullptr);
    }

    // The service goes away while the room's message list is asked for: the
    // painter gets the disconnection question, not the retry
    // question nor a network notice besides it. (Stops the service: last.)
    void theServiceGoneWhileFetchingTheListBringsNoSecondQuestion() {
        if (books_.empty()) {
            QVERIFY(enter(a_));
        }
        // A member whose socket is still open (the first may have left the
        // room in the case before).
        ZovWorkBook* book = nullptr;
        for (const auto& b : books_) {
            if (b->roomSocket() &&
                b->roomSocket()->state() == QAbstractSocket::ConnectedState) {
                book = b.get();
                break;
            }
        }
        QVERIFY(book);
        signIn(a_);
        Setting::instance()->team.inTeamMode = true;
        ZovWorkBook::setSyncFailedPrompt(&countingSyncPrompt);
        ZovWorkBook::setDisconnectPrompt(&countingDisconnectPrompt);
        g_syncPrompts = 0;
        g_disconnectPrompts = 0;
        QSignalSpy netError(&Setting::instance()->runTime, &setting::RunTime::netError);
        service_.stop();
        book->work()->canvasWidget()->requestRoomHistory();
        QTRY_VERIFY_WITH_TIMEOUT(g_disconnectPrompts >= 1, 10000);
        QTest::qWait(2000);  // past the moment the retry question would come
        QCOMPARE(g_syncPrompts, 0);
        QCOMPARE(netError.count(), 0);
        ZovWorkBook::setSyncFailedPrompt(nullptr);
        ZovWorkBook::setDisconnectPrompt(nullptr);
    }
};

QTEST_MAIN(TestRoomCanvasPaint)
#include "tst_room_canvas_paint.moc"
