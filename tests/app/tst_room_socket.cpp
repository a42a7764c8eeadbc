// A room's work book against a loopback WebSocket server: the session on the
// socket, frames both ways (received ones reach the work's room protocol and
// its canvas), the disconnection prompt and its answers, and no prompt once
// the user was put out of the room, is leaving it or the book is going away.

#include <QJsonArray>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtTest>

#include "app/zov_work_area.h"
#include "app/zov_work_book.h"
#include "engine/api/work/engine_work.h"
#include "online/zov_api.h"
#include "team/web_socket_data_entity.h"
#include "work_area_fixture.h"

using namespace workarea_fixture;

namespace {
// Counts the disconnect prompts shown; g_answer is what the prompt returns, 1 to reconnect and 0
// to give up, as the dropAnswers rows use it.
int g_prompts = 0;
int g_answer = 0;
int countingPrompt() {
    ++g_prompts;
    return g_answer;
}
}  // namespace

// One loopback server serves every case; peers_ keeps each accepted socket in order of arrival, so
// a case clears it before counting its own connections.
class TestRoomSocket : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    Brush pen_ = roundBrush(10);
    QWebSocketServer server_{QStringLiteral("room"), QWebSocketServer::NonSecureMode};
    QList<QWebSocket*> peers_;
    // Binary frames sent by the book, and the Authorization header of each connection in the same
    // order as peers_.
    QList<QByteArray> received_;
    QList<QByteArray> authorizations_;

    // Waits up to 10 s until count connections have arrived and returns the count-th, with count
    // starting at 1; nullptr on timeout.
    QWebSocket* waitForPeer(int count) {
        if (!QTest::qWaitFor([&] { return peers_.size() >= count; }, 10000)) {
            return nullptr;
        }
        return peers_.at(count - 1);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        startEngine(home_, &pen_);
        QVERIFY(server_.listen(QHostAddress::LocalHost));
        connect(&server_, &QWebSocketServer::newConnection, this, [this] {
            QWebSocket* peer = server_.nextPendingConnection();
            peers_ << peer;
            authorizations_ << peer->request().rawHeader("Authorization");
            connect(peer, &QWebSocket::binaryMessageReceived, this,
                    [this](const QByteArray& frame) { received_ << frame; });
        });
        // The room settings are set once for all cases: the URL carries the server's port and the
        // path the book must request, and the token must come back as a Bearer header.
        setting::Team& team = Setting::instance()->team;
        team.roomId = 42;
        team.wsUrl = QStringLiteral("ws://127.0.0.1:%1/room/1/42/7").arg(server_.serverPort());
        team.inTeamMode = true;
        Setting::instance()->user.token = QStringLiteral("session-7");
        ZovWorkBook::setDisconnectPrompt(&countingPrompt);
    }

    void framesBothWays() {
        ZovWorkBook book;
        // Before connectTeam the book is not in a room and refuses to send.
        QVERIFY(!book.isTeam());
        QVERIFY(!book.sendBinary("x"));
        QVERIFY(book.connectTeam(42));
        QVERIFY(book.isTeam());
        QWebSocket* peer = waitForPeer(1);
        QVERIFY(peer);
        QCOMPARE(peer->requestUrl().path(), QStringLiteral("/room/1/42/7"));
        QCOMPARE(authorizations_.last(), QByteArray("Bearer session-7"));
        QTRY_COMPARE(book.roomSocket()->state(), QAbstractSocket::ConnectedState);

        // Broken frames are dropped; the room's state reaches the canvas.
        CoreFunctionWidget* canvas = book.work()->canvasWidget();
        // A malformed binary frame and a text frame come first; the room data that follows must
        // still reach the canvas, so neither broke the session.
        peer->sendBinaryMessage(QByteArray("\x01\x02\x00\x03", 4));
        peer->sendTextMessage(QStringLiteral("合画"));
        WebSocketDataEntity init;
        init.action = QStringLiteral("room.initData");
        init.msgType = QStringLiteral("notice");
        QJsonObject member{{"layerId", 1}, {"memberId", 7}, {"nick", "seven"}};
        init.data = QJsonObject{{"room", QJsonObject{{"id", 42}, {"userLimit", 2}}},
                                {"members", QJsonArray{member}}};
        peer->sendBinaryMessage(WebSocketDataEntity::encode(init));
        QTRY_VERIFY(canvas->room());
        QCOMPARE(canvas->room()->room->id, 42);

        // A 5000-byte payload must arrive as one frame of the same size.
        QVERIFY(book.sendBinary(QByteArray(5000, 'z')));
        QTRY_COMPARE(received_.size(), 1);
        QCOMPARE(received_[0].size(), 5000);
    }

    void dropAnswers_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("reconnects");
        QTest::newRow("重连: the same address again") << 1 << true;
        QTest::newRow("放弃: leaving is requested") << 0 << false;
    }
    // Closing from the server side must prompt once; answer 1 dials the same address again, seen
    // as a second connection, while 0 requests leaving with false.
    void dropAnswers() {
        QFETCH(int, answer);
        QFETCH(bool, reconnects);
        peers_.clear();
        g_prompts = 0;
        g_answer = answer;
        QSignalSpy leave(&Setting::instance()->team, &setting::Team::prepareExitRoom);
        ZovWorkBook book;
        QVERIFY(book.connectTeam(42));
        QWebSocket* peer = waitForPeer(1);
        QVERIFY(peer);
        QTRY_COMPARE(book.roomSocket()->state(), QAbstractSocket::ConnectedState);
        peer->close();
        QTRY_COMPARE(g_prompts, 1);
        if (reconnects) {
            QVERIFY(waitForPeer(2));
            QCOMPARE(leave.count(), 0);
        } else {
            QCOMPARE(leave.count(), 1);
            QCOMPARE(leave.at(0).at(0).toBool(), false);
        }
    }

    void noPromptWhenPutOutOrClosing() {
        peers_.clear();
        g_prompts = 0;
        g_answer = 0;
        setting::Team& team = Setting::instance()->team;
        {
            ZovWorkBook book;
            QVERIFY(book.connectTeam(42));
            QWebSocket* peer = waitForPeer(1);
            QVERIFY(peer);
            QTRY_COMPARE(book.roomSocket()->state(), QAbstractSocket::ConnectedState);
            // With kicked set the drop must not prompt; it is cleared again before the next block
            // and the next cases.
            team.kicked = true;
            peer->close();
            QTRY_COMPARE(book.roomSocket()->state(), QAbstractSocket::UnconnectedState);
            team.kicked = false;
        }
        {
            auto* book = new ZovWorkBook;
            QVERIFY(book->connectTeam(42));
            QVERIFY(waitForPeer(2));
            QTRY_COMPARE(book->roomSocket()->state(), QAbstractSocket::ConnectedState);
            // The book is deleted while connected; the short wait gives any late disconnect signal
            // time to prompt.
            delete book;
            QTest::qWait(100);
        }
        QCOMPARE(g_prompts, 0);
    }

    // The painter leaves through the work area; the room server lets the
    // socket go on the request, before the answer reaches the program (here
    // the service holds its answer back): no prompt about that drop. When the
    // answer finally fails, the room is left. (Ends the room mode: last.)
    void noPromptForTheDropWhileLeaving() {
        // Accepts the leave request's connection and never answers it, so leaving stays in
        // progress while the socket drops.
        QTcpServer service;
        QVERIFY(service.listen(QHostAddress::LocalHost));
        QList<QTcpSocket*> held;
        connect(&service, &QTcpServer::newConnection, this,
                [&] { held << service.nextPendingConnection(); });
        ZovApi::setServiceBase(QStringLiteral("http://127.0.0.1:%1").arg(service.serverPort()));
        // Created here so the leave request has its handler.
        ZovWorkArea::instance();  // the program's handler of the leave request
        ZovWorkBook::setDisconnectPrompt(&countingPrompt);
        peers_.clear();
        g_prompts = 0;
        g_answer = 0;
        ZovWorkBook book;
        QVERIFY(book.connectTeam(42));
        QWebSocket* peer = waitForPeer(1);
        QVERIFY(peer);
        QTRY_COMPARE(book.roomSocket()->state(), QAbstractSocket::ConnectedState);
        QSignalSpy ended(&Setting::instance()->team, &setting::Team::enterPersonalMode);
        Setting::instance()->team.requestExitRoom(false);
        // The socket is closed only once the request has reached the server, so the drop happens
        // while leaving.
        QTRY_VERIFY(!held.isEmpty());
        peer->close();
        QTRY_COMPARE(book.roomSocket()->state(), QAbstractSocket::UnconnectedState);
        QTest::qWait(200);
        QCOMPARE(g_prompts, 0);
        QCOMPARE(ended.count(), 0);
        // Closing the server and aborting the held connections makes the leave request fail, which
        // must end room mode once and still show no prompt.
        service.close();
        for (QTcpSocket* s : held) {
            s->abort();
        }
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(g_prompts, 0);
        // The empty base is put back so later code does not reach the closed server.
        ZovApi::setServiceBase(QString());
    }
};

QTEST_MAIN(TestRoomSocket)
#include "tst_room_socket.moc"
