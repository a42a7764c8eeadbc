// The room dispatch: a received frame in, the canvas call and the signals
// out; and the walk of the room's history list.
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "fake_tandem_canvas.h"
#include "foundation/setting.h"
#include "history_fixture.h"
#include "support/fresh_data_home.h"
#include "team/tandem_helper.h"
#include "team/web_socket_data_entity.h"

namespace {

// The own user's id. initTestCase stores it in Setting, and kRoom puts this user in place 1 and
// makes it the owner, so rows that name 7 test how the helper handles the own user.
constexpr int kOwnId = 7;

// JSON written with single quotes, which keeps the tables readable (moc
// does not read raw string literals).
QJsonObject json(const char* text) {
    // Every single quote becomes a double quote, so text in these tables cannot hold an apostrophe
    // inside a string.
    return QJsonDocument::fromJson(QByteArray(text).replace('\'', '"')).object();
}

// Builds an envelope with only action, msgType, data and msg set, and encodes it the way onReceive
// expects to read it.
QByteArray frame(const QString& action, const QString& msgType, const char* data,
                 const QString& msg = QString()) {
    WebSocketDataEntity entity;
    entity.action = action;
    entity.msgType = msgType;
    entity.data = json(data);
    entity.msg = msg;
    return WebSocketDataEntity::encode(entity);
}

// The room a row starts from: the own user in place 1, member 8 in place 2,
// who controls place 2.
const char* kRoom =
    "{'room':{'id':100,'currOwnerId':7,'lastSecond':60},'maxPaintCount':9,"
    "'members':[{'layerId':1,'memberId':7,'nick':'me'},{'layerId':2,'memberId':8,'nick':'Bob'}],"
    "'controls':[{'id':1,'layerId':2,'userId':8,'user':{'id':8,'nick':'Bob'}}]}";

// The user's id, or "-" when there is no user record.
QString userText(const std::optional<RoomUser>& user) {
    return user ? QString::number(user->id) : QStringLiteral("-");
}

// The canvas's room as a line: owner, time left and the control entries
// (place:userId/user:targetUserId/targetUser).
QString roomText(const QSharedPointer<RoomInitData>& room) {
    // "none" when the canvas holds no room. For kRoom the text is "owner=7 left=60
    // controls=[2:8/8:0/-]": place 2, user id 8, a user record with id 8, target id 0 and no
    // target record.
    if (!room) {
        return QStringLiteral("none");
    }
    QStringList controls;
    for (const LayerControl& c : room->controls) {
        controls << QStringLiteral("%1:%2/%3:%4/%5")
                        .arg(c.layerId)
                        .arg(c.userId)
                        .arg(userText(c.user))
                        .arg(c.targetUserId)
                        .arg(userText(c.targetUser));
    }
    return QStringLiteral("owner=%1 left=%2 controls=[%3]")
        .arg(room->room->currOwnerId)
        .arg(room->room->lastSecond)
        .arg(controls.join(' '));
}

// A receiver for the signal whose layer map names a type this library only
// declares: connected by name, so that no meta-type of it is needed.
class SlotProbe : public QObject {
    Q_OBJECT
public:
    // Called by hit(). SignalLog sets it to add its line.
    std::function<void()> onHit;
public Q_SLOTS:
    void hit() {
        if (onHit) {
            onHit();
        }
    }
};

// Writes every signal down as a line, marking one emitted inside the GL
// context.
struct SignalLog {
    // Each connection appends one line in emission order. A line gets " (in GL)" when the fake
    // canvas's depth is non-zero at that moment, so an expected list without that suffix asserts
    // that the signal was sent outside the GL context.
    SignalLog(TandemHelper* helper, FakeTandemCanvas* canvas) {
        const auto add = [this, canvas](const QString& line) {
            lines << (canvas->depth == 0 ? line : line + QStringLiteral(" (in GL)"));
        };
        QObject::connect(helper, &TandemHelper::updateRoomInfo,
                         [add](QSharedPointer<RoomInitData>) { add("updateRoomInfo"); });
        // Logs only whether the value given lies within 60 seconds of the current epoch time in
        // milliseconds.
        QObject::connect(helper, &TandemHelper::setRoomLeftTimerTicker, [add](qint64 ms) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            add(qAbs(now - ms) < 60000 ? "ticker:now" : "ticker:wrong");
        });
        QObject::connect(helper, &TandemHelper::youAreKicked, [add] { add("youAreKicked"); });
        QObject::connect(helper, &TandemHelper::youAreKickedOff, [add] { add("youAreKickedOff"); });
        QObject::connect(helper, &TandemHelper::showRequestControlApplyDialog,
                         [add](QSharedPointer<ReqControlNotice> n) {
                             add(QStringLiteral("apply:%1:%2").arg(n->layerId).arg(n->user->nick));
                         });
        QObject::connect(helper, &TandemHelper::showApplyControlRet,
                         [add](QSharedPointer<ControlRet> r, bool agree, bool mine) {
                             add(QStringLiteral("ret:%1:%2:%3")
                                     .arg(r->layerId)
                                     .arg(agree ? "agree" : "refuse")
                                     .arg(mine ? "mine" : "other"));
                         });
        // The signal's name is spelled as the helper declares it.
        QObject::connect(helper, &TandemHelper::recieveMsgFromServer,
                         [add](const QString& msg) { add("msg:" + msg); });
        controls.onHit = [add] { add("controlsChanged"); };
        // A string connection is checked only at run time. If the signature does not match the
        // signal exactly, Qt warns, the connection fails, and "controlsChanged" never appears in
        // the log.
        QObject::connect(helper,
                         SIGNAL(controlsChanged(QSharedPointer<RoomInitData>, QMap<int, Layer*>)),
                         &controls, SLOT(hit()));
        QObject::connect(helper, &TandemHelper::checkShowControlView,
                         [add](QSharedPointer<RoomInitData>) { add("checkShowControlView"); });
        QObject::connect(helper, &TandemHelper::notifyDownloadPaintFile,
                         [add](const QString& url, QSharedPointer<HistoryPaintData>, int index) {
                             add(QStringLiteral("download:%1:%2").arg(url).arg(index));
                         });
        QObject::connect(helper, &TandemHelper::notifySyncPaintDataFailed,
                         [add] { add("syncFailed"); });
    }
    // Signal lines, in the order the signals were emitted.
    QStringList lines;
    // Receives controlsChanged by name, so the Layer map in that signal needs no meta-type here.
    SlotProbe controls;
};

}  // namespace

class TestTandemHelper : public QObject {
    Q_OBJECT
    QTemporaryDir home_;

    // Sends kRoom as room.initData with an empty msgType, the same first room state as the table's
    // "first room state" row.
    void startRoom(TandemHelper& helper) { helper.onReceive(frame("room.initData", "", kRoom)); }

private Q_SLOTS:
    // Points the data home at a temporary folder and sets the own user id that rows naming user 7
    // depend on.
    void initTestCase() {
        freshDataHome(home_);
        Setting::instance()->user.id = kOwnId;
    }

    // Each row gives a starting state (with or without kRoom), one received frame, and the
    // expected debug line, canvas calls, signal lines and room text afterwards.
    void dispatchTable_data() {
        QTest::addColumn<bool>("withRoom");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("msgType");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("emitted");
        QTest::addColumn<QString>("roomAfter");

        // The room text of kRoom, left unchanged by most rows.
        const QString before = "owner=7 left=60 controls=[2:8/8:0/-]";
        using L = QStringList;
        // Paint traffic.
        QTest::newRow("paint broadcast") << true << "paint.broadcast"
                                         << "broadcast"
                                         << "{'paintContent':'BGFi','paintSeq':5,'senderId':8}"
                                         << ""
                                         << "" << L{"broadcast:5:8:BGFi:live"} << L{} << before;
        // A broadcast is passed to the canvas even before any room state; the room stays absent.
        QTest::newRow("paint broadcast before the room (the canvas keeps it)")
            << false << "paint.broadcast"
            << "broadcast"
            << "{'paintSeq':1,'senderId':8}"
            << ""
            << "" << L{"broadcast:1:8::live"} << L{} << "none";
        // A response is passed on as its endId, type and pen list; paintSeq does not appear in the
        // call.
        QTest::newRow("paint response") << true << "paint.broadcast"
                                        << "response"
                                        << "{'endId':12,'type':0,'penIds':[3,4],'paintSeq':6}"
                                        << ""
                                        << "" << L{"response:12:0:[3,4]"} << L{} << before;
        // For paint.broadcast, only the msgTypes broadcast and response lead to a call.
        QTest::newRow("paint with msgType notice is ignored") << true << "paint.broadcast"
                                                              << "notice"
                                                              << "{'paintSeq':5}"
                                                              << ""
                                                              << "" << L{} << L{} << before;
        // Empty data gives no paint record, so nothing is passed on.
        QTest::newRow("paint with empty data is ignored") << true << "paint.broadcast"
                                                          << "broadcast"
                                                          << "{}"
                                                          << ""
                                                          << "" << L{} << L{} << before;
        // Room state.
        QTest::newRow("first room state")
            << false << "room.initData"
            << "" << kRoom << ""
            << "" << L{"setRoomData:100"} << L{"updateRoomInfo", "ticker:now"} << before;
        // A later room state replaces the room. The new state has no controls, so the control list
        // becomes empty, and the owner and time come from the new room.
        QTest::newRow("second room state replaces")
            << true << "room.initData"
            << ""
            << "{'room':{'id':100,'currOwnerId':8,'lastSecond':5},'members':[{'layerId':1}]}"
            << ""
            << "" << L{"replaceRoomData:100"} << L{"updateRoomInfo", "ticker:now"}
            << "owner=8 left=5 controls=[]";
        // An empty member list is refused with the logged line, and the room held before stays as
        // it was.
        QTest::newRow("room state without members")
            << true << "room.initData"
            << ""
            << "{'room':{'id':101},'members':[]}"
            << ""
            << "DataWrong:ACTION_INIT_DATA" << L{} << L{} << before;
        QTest::newRow("room state without room")
            << false << "room.initData"
            << ""
            << "{'members':[{'layerId':1}]}"
            << ""
            << "DataWrong:ACTION_INIT_DATA" << L{} << L{} << "none";
        // A room id of 0 is refused like a missing room.
        QTest::newRow("room state with room id 0")
            << true << "room.initData"
            << ""
            << "{'room':{'id':0},'members':[{'layerId':1}]}"
            << ""
            << "DataWrong:ACTION_INIT_DATA" << L{} << L{} << before;
        // Members.
        QTest::newRow("online") << true << "room.online"
                                << ""
                                << "{'layerId':3,'memberId':9}"
                                << ""
                                << "" << L{"upsert:3:9"} << L{"updateRoomInfo"} << before;
        // Member, kick, extension and control rows that arrive before any room state do nothing.
        QTest::newRow("online before the room state") << false << "room.online"
                                                      << ""
                                                      << "{'layerId':3,'memberId':9}"
                                                      << ""
                                                      << "" << L{} << L{} << "none";
        QTest::newRow("offline") << true << "room.offline"
                                 << ""
                                 << "{'userId':8}"
                                 << ""
                                 << "" << L{"offline:8"} << L{"updateRoomInfo"} << before;
        QTest::newRow("offline before the room state") << false << "room.offline"
                                                       << ""
                                                       << "{'userId':8}"
                                                       << ""
                                                       << "" << L{} << L{} << "none";
        // A kick that names the own user (7) only emits youAreKicked; the canvas is not touched.
        QTest::newRow("kick naming the own user") << true << "room.kick"
                                                  << ""
                                                  << "{'memberId':7,'layerId':1}"
                                                  << ""
                                                  << "" << L{} << L{"youAreKicked"} << before;
        // A kick that names another member removes that member by memberId and refreshes the room
        // info.
        QTest::newRow("kick naming another")
            << true << "room.kick"
            << ""
            << "{'memberId':8,'layerId':2}"
            << ""
            << "" << L{"removeByKey:8"} << L{"updateRoomInfo"} << before;
        QTest::newRow("kick before the room state") << false << "room.kick"
                                                    << ""
                                                    << "{'memberId':7}"
                                                    << ""
                                                    << "" << L{} << L{} << "none";
        // Expiry that names the own user does nothing at all.
        QTest::newRow("member expiry of the own user") << true << "room.member.expire"
                                                       << ""
                                                       << "{'userId':7}"
                                                       << ""
                                                       << "" << L{} << L{} << before;
        QTest::newRow("member expiry of another")
            << true << "room.member.expire"
            << ""
            << "{'userId':8}"
            << ""
            << "" << L{"removeByKey:8"} << L{"updateRoomInfo"} << before;
        // The extension is added to the time left: 60 + 30 = 90.
        QTest::newRow("extended room time")
            << true << "room.extend.date"
            << ""
            << "{'extendSecond':30}"
            << ""
            << "" << L{} << L{"updateRoomInfo"} << "owner=7 left=90 controls=[2:8/8:0/-]";
        // 60 + 2147483647 passes the int range, so the time left stays at 2147483647 rather than
        // wrapping negative.
        QTest::newRow("extension beyond the int range saturates")
            << true << "room.extend.date"
            << ""
            << "{'extendSecond':2147483647}"
            << ""
            << "" << L{} << L{"updateRoomInfo"} << "owner=7 left=2147483647 controls=[2:8/8:0/-]";
        QTest::newRow("extension before the room state") << false << "room.extend.date"
                                                         << ""
                                                         << "{'extendSecond':30}"
                                                         << ""
                                                         << "" << L{} << L{} << "none";
        // The owner becomes changeTo (8); orgOwner is not used in the text.
        QTest::newRow("owner change")
            << true << "room.changeOwner"
            << ""
            << "{'orgOwner':7,'changeTo':8}"
            << ""
            << "" << L{} << L{"updateRoomInfo"} << "owner=8 left=60 controls=[2:8/8:0/-]";
        // Control.
        QTest::newRow("control request") << true << "control.apply"
                                         << ""
                                         << "{'layerId':1,'user':{'id':8,'nick':'Bob'}}"
                                         << ""
                                         << "" << L{} << L{"apply:1:Bob"} << before;
        // An applicant with an empty nick, or no applicant at all, emits nothing.
        QTest::newRow("control request without a nick") << true << "control.apply"
                                                        << ""
                                                        << "{'layerId':1,'user':{'id':8,'nick':''}}"
                                                        << ""
                                                        << "" << L{} << L{} << before;
        QTest::newRow("control request without a user") << true << "control.apply"
                                                        << ""
                                                        << "{'layerId':1}"
                                                        << ""
                                                        << "" << L{} << L{} << before;
        QTest::newRow("control request before the room state")
            << false << "control.apply"
            << ""
            << "{'layerId':1,'user':{'id':8,'nick':'Bob'}}"
            << ""
            << "" << L{} << L{} << "none";
        // The applicant is the own user, so the result is "mine". A new entry 2:7/7:8/8 (applicant
        // as user, answerer as target) is added after the existing entry for place 2, which stays.
        // Signals follow in the order: result, controlsChanged, checkShowControlView.
        QTest::newRow("own control request granted")
            << true << "control.success"
            << ""
            << "{'layerId':2,'applyUser':{'id':7},'answerUser':{'id':8}}"
            << ""
            << "" << L{} << L{"ret:2:agree:mine", "controlsChanged", "checkShowControlView"}
            << "owner=7 left=60 controls=[2:8/8:0/- 2:7/7:8/8]";
        // Another applicant gives "other", and an entry with no target.
        QTest::newRow("another's request granted")
            << true << "control.success"
            << ""
            << "{'layerId':1,'applyUser':{'id':8}}"
            << ""
            << "" << L{} << L{"ret:1:agree:other", "controlsChanged", "checkShowControlView"}
            << "owner=7 left=60 controls=[2:8/8:0/- 1:8/8:0/-]";
        // With no applicant the result is "other", even though the answerer is the own user. The
        // entry has user 0 and the answerer as target.
        QTest::newRow("granted without an applicant")
            << true << "control.success"
            << ""
            << "{'layerId':1,'answerUser':{'id':7}}"
            << ""
            << "" << L{} << L{"ret:1:agree:other", "controlsChanged", "checkShowControlView"}
            << "owner=7 left=60 controls=[2:8/8:0/- 1:0/-:7/7]";
        // Keep replaces the place 2 entry with the applicant (9). The empty answerUser gives no
        // target, and no result signal is sent.
        QTest::newRow("control kept") << true << "control.keep"
                                      << ""
                                      << "{'layerId':2,'applyUser':{'id':9},'answerUser':{}}"
                                      << ""
                                      << "" << L{} << L{"controlsChanged", "checkShowControlView"}
                                      << "owner=7 left=60 controls=[2:9/9:0/-]";
        // Keep for a place with no entry leaves the list alone but still emits both control
        // signals.
        QTest::newRow("control kept for a place without an entry")
            << true << "control.keep"
            << ""
            << "{'layerId':5,'applyUser':{'id':9}}"
            << ""
            << "" << L{} << L{"controlsChanged", "checkShowControlView"} << before;
        // A refusal emits only the result; the controls and the canvas are not touched.
        QTest::newRow("own request refused") << true << "control.refuse"
                                             << ""
                                             << "{'layerId':2,'applyUser':{'id':7}}"
                                             << ""
                                             << "" << L{} << L{"ret:2:refuse:mine"} << before;
        // Release replaces the whole control list with the one in the data.
        QTest::newRow("control released")
            << true << "control.release"
            << ""
            << "{'roomId':100,'controls':[{'layerId':1,'userId':9,'user':{'id':9}}]}"
            << ""
            << "" << L{} << L{"controlsChanged", "checkShowControlView"}
            << "owner=7 left=60 controls=[1:9/9:0/-]";
        // Without a list, release empties the controls.
        QTest::newRow("control released without a list")
            << true << "control.release"
            << ""
            << "{'roomId':100}"
            << ""
            << "" << L{} << L{"controlsChanged", "checkShowControlView"}
            << "owner=7 left=60 controls=[]";
        QTest::newRow("control released before the room state") << false << "control.release"
                                                                << ""
                                                                << "{'roomId':100}"
                                                                << ""
                                                                << "" << L{} << L{} << "none";
        // Stage two.
        QTest::newRow("duplicate socket with empty data")
            << true << "system.sockduplicate"
            << ""
            << "{}"
            << ""
            << "" << L{} << L{"youAreKickedOff"} << before;
        // A busy notice without text emits nothing; with text it passes the text on.
        QTest::newRow("busy without text") << true << "system.busy"
                                           << ""
                                           << "{}"
                                           << ""
                                           << "" << L{} << L{} << before;
        QTest::newRow("busy with text") << true << "system.busy"
                                        << ""
                                        << "{}"
                                        << "稍后再试"
                                        << "" << L{} << L{"msg:稍后再试"} << before;
        QTest::newRow("restart") << true << "system.restart"
                                 << ""
                                 << "{}"
                                 << "restart"
                                 << "" << L{} << L{"msg:restart"} << before;
        QTest::newRow("room error with data") << true << "room.error"
                                              << ""
                                              << "{'code':3}"
                                              << "房间不存在"
                                              << "" << L{} << L{"msg:房间不存在"} << before;
        // Server text is passed on even before any room state.
        QTest::newRow("server text before the room state") << false << "room.error"
                                                           << ""
                                                           << "{}"
                                                           << "err"
                                                           << "" << L{} << L{"msg:err"} << "none";
        // Nothing to do.
        for (const char* quiet : {"room.expire", "room.layerChange", "system.info", "system.ping",
                                  "room.unknown", "ROOM.KICK"}) {
            QTest::newRow(quiet) << true << quiet << ""
                                 << "{'memberId':8}"
                                 << "msg"
                                 << "" << L{} << L{} << before;
        }
    }
    // Builds the starting state, attaches the log only after it so the first room's signals are
    // not recorded, then sends the row's frame and compares calls, signal lines, depth and room
    // text.
    void dispatchTable() {
        QFETCH(bool, withRoom);
        QFETCH(QString, action);
        QFETCH(QString, msgType);
        QFETCH(QString, data);
        QFETCH(QString, msg);
        QFETCH(QString, logLine);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, emitted);
        QFETCH(QString, roomAfter);

        FakeTandemCanvas canvas;
        TandemHelper helper(&canvas);
        if (withRoom) {
            startRoom(helper);
            // kRoom alone yields exactly setRoomData:100; the calls are cleared so only the row's
            // own calls are compared.
            QCOMPARE(canvas.calls, QStringList{"setRoomData:100"});
            canvas.calls.clear();
        }
        SignalLog log(&helper, &canvas);
        if (!logLine.isEmpty()) {
            // QTest fails the test if a message given to ignoreMessage is never logged, so this
            // also asserts that the line appears.
            QTest::ignoreMessage(QtDebugMsg, qPrintable(logLine));
        }
        helper.onReceive(frame(action, msgType, data.toUtf8().constData(), msg));
        QCOMPARE(canvas.calls, calls);
        QCOMPARE(log.lines, emitted);
        // Depth 0 afterwards means every entry into the GL context was left again.
        QCOMPARE(canvas.depth, 0);
        QCOMPARE(roomText(canvas.room()), roomAfter);
    }

    // A text message is read like a binary one from its bytes: plain JSON
    // without the length and the block reads as nothing.
    void undecodableFramesAreDropped_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("4 bytes") << QByteArray("\x10\0\0\0", 4);
        QTest::newRow("plain JSON") << QByteArray("{'action':'system.sockduplicate'}");
        // The first six bytes of a valid frame.
        QTest::newRow("a cut frame") << frame("system.sockduplicate", "", "{}").left(6);
    }
    // Any of these byte sequences leads to no signal and no canvas call.
    void undecodableFramesAreDropped() {
        QFETCH(QByteArray, bytes);
        FakeTandemCanvas canvas;
        TandemHelper helper(&canvas);
        SignalLog log(&helper, &canvas);
        helper.onReceive(bytes);
        QVERIFY(log.lines.isEmpty());
        QVERIFY(canvas.calls.isEmpty());
    }

    // Once the canvas is set to null, even room state and sockduplicate frames lead to no signals
    // and no calls.
    void withoutCanvasNothingHappens() {
        FakeTandemCanvas canvas;
        TandemHelper helper(&canvas);
        helper.setCanvas(nullptr);
        SignalLog log(&helper, &canvas);
        helper.onReceive(frame("system.sockduplicate", "", "{}"));
        helper.onReceive(frame("room.initData", "", kRoom));
        QVERIFY(log.lines.isEmpty());
        QVERIFY(canvas.calls.isEmpty());
    }

    // A receiver that opens a dialog runs a nested event loop in which more
    // messages arrive: dispatch is entered again, outside the GL context, and
    // the context ends balanced.
    void nestedDispatchInsideAnEmission() {
        FakeTandemCanvas canvas;
        TandemHelper helper(&canvas);
        startRoom(helper);
        canvas.calls.clear();
        SignalLog log(&helper, &canvas);
        bool nested = false;
        // The flag limits the re-entry to one nested message. Expected lines carry no " (in GL)"
        // suffix, so both the signal and the nested dispatch run outside the context.
        connect(&helper, &TandemHelper::youAreKickedOff, &helper, [&] {
            if (!nested) {
                nested = true;
                helper.onReceive(frame("room.offline", "", "{'userId':8}"));
            }
        });
        helper.onReceive(frame("system.sockduplicate", "", "{}"));
        QCOMPARE(log.lines, (QStringList{"youAreKickedOff", "updateRoomInfo"}));
        QCOMPARE(canvas.calls, QStringList{"offline:8"});
        QCOMPARE(canvas.depth, 0);
    }

    // A receiver may close the canvas (and with it the helper) inside an
    // emission: the rest of that message's signals are not sent.
    void helperDeletedInsideAnEmission() {
        // Created on the heap so that a receiver can delete it. For this frame the table expects a
        // result, controlsChanged and checkShowControlView; deleting the helper in the first
        // receiver must stop the last signal, so checks stays 0.
        FakeTandemCanvas canvas;
        auto* helper = new TandemHelper(&canvas);
        startRoom(*helper);
        int checks = 0;
        connect(helper, &TandemHelper::showApplyControlRet, helper, [helper] { delete helper; });
        connect(helper, &TandemHelper::checkShowControlView, [&checks] { ++checks; });
        helper->onReceive(frame("control.success", "", "{'layerId':2,'applyUser':{'id':7}}"));
        QCOMPARE(checks, 0);
        QCOMPARE(canvas.depth, 0);
    }

    // Records travel shared: a receiver taking a signal queued still reads
    // them after the room state has been replaced.
    void queuedReceiversReadTheirRecords() {
        // Both receivers are queued, so nothing runs until processEvents. The room.online emission
        // carries the kRoom state, lastSecond 60, which must still read 60 after room.initData has
        // put in a room with lastSecond 1.
        FakeTandemCanvas canvas;
        TandemHelper helper(&canvas);
        startRoom(helper);
        QString seen;
        connect(
            &helper, &TandemHelper::showRequestControlApplyDialog, &helper,
            [&seen](QSharedPointer<ReqControlNotice> n) { seen = n->user->nick; },
            Qt::QueuedConnection);
        QSharedPointer<RoomInitData> first;
        connect(
            &helper, &TandemHelper::updateRoomInfo, &helper,
            [&first](QSharedPointer<RoomInitData> r) {
                // Keeps only the first emission's record; room.initData emits again.
                if (!first) {
                    first = r;
                }
            },
            Qt::QueuedConnection);
        helper.onReceive(frame("room.online", "", "{'layerId':3,'memberId':9}"));
        helper.onReceive(frame("control.apply", "", "{'layerId':1,'user':{'id':8,'nick':'Bob'}}"));
        helper.onReceive(frame("room.initData", "",
                               "{'room':{'id':100,'lastSecond':1},'members':[{'layerId':1}]}"));
        // Queued receivers have not run yet.
        QVERIFY(seen.isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(seen, QStringLiteral("Bob"));
        QVERIFY(first);
        QCOMPARE(first->room->lastSecond, 60);
    }

    // ---- The history list ----

    void parseHistoryList() {
        // An empty object gives no list. In the entries, a non-numeric userId reads as 0, and a
        // non-object element is kept as an entry of defaults, so the count is 3.
        QVERIFY(!TandemHelper::parseHistoryList(QJsonObject()));
        auto list = TandemHelper::parseHistoryList(
            json("{'status':0,'msg':'ok','data':[{'msg':'BGE=','type':2,'userId':8,'seq':4},"
                 "{'msg':'http://h/f.zip','type':1,'userId':'x','seq':5}, 3]}"));
        QVERIFY(list);
        QCOMPARE(list->status, 0);
        QCOMPARE(list->msg, QStringLiteral("ok"));
        QCOMPARE(int(list->items.size()), 3);
        QCOMPARE(list->items[0]->msg, QStringLiteral("BGE="));
        QCOMPARE(list->items[0]->type, 2);
        QCOMPARE(list->items[0]->userId, 8);
        QCOMPARE(list->items[0]->seq, 4);
        QCOMPARE(list->items[1]->userId, 0);
        QCOMPARE(list->items[2]->type, 0);  // not an object: an entry of defaults
    }

    // Each row: the list, then the canvas calls and signals of the walk from 0.
    void historyWalk_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("emitted");
        // An empty list goes straight to the replay.
        QTest::newRow("no entries")
            << "{'status':0,'data':[]}" << QStringList{"replay"} << QStringList{};
        QTest::newRow("inline entries only")
            << "{'status':0,'data':[{'msg':'a','type':2,'userId':8,'seq':1},"
               "{'msg':'b','type':2,'userId':9,'seq':2}]}"
            << QStringList{"inline:1:8:a", "inline:2:9:b", "replay"} << QStringList{};
        // The entry after the file, 'd', is not applied, and there is no replay until the download
        // comes back.
        QTest::newRow("three inline entries, then a file")
            << "{'status':0,'data':[{'msg':'a','type':2,'seq':1},{'msg':'b','type':2,'seq':2},"
               "{'msg':'c','type':2,'seq':3},{'msg':'http://h/1.zip','type':1,'seq':4},"
               "{'msg':'d','type':2,'seq':5}]}"
            << QStringList{"inline:1:0:a", "inline:2:0:b", "inline:3:0:c"}
            << QStringList{"download:http://h/1.zip:4"};
        // A type 0 entry is downloaded like type 1. At index 0 it gives download index 1.
        QTest::newRow("a file first") << "{'status':0,'data':[{'msg':'u','type':0,'seq':1}]}"
                                      << QStringList{} << QStringList{"download:u:1"};
    }
    void historyWalk() {
        QFETCH(QString, list);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, emitted);
        FakeTandemCanvas canvas;
        TandemHelper helper(&canvas);
        SignalLog log(&helper, &canvas);
        // Starts the walk at entry 0 of the parsed list.
        helper.loadHistoryFrom(TandemHelper::parseHistoryList(json(list.toUtf8().constData())), 0);
        QCOMPARE(canvas.calls, calls);
        QCOMPARE(log.lines, emitted);
        QCOMPARE(canvas.depth, 0);
    }

    // A null list emits syncFailed.
    void nullListFails() {
        FakeTandemCanvas canvas;
        TandemHelper helper(&canvas);
        SignalLog log(&helper, &canvas);
        helper.loadHistoryFrom({}, 0);
        QCOMPARE(log.lines, QStringList{"syncFailed"});
    }

    // The download arrives: its records go to the canvas, then the walk goes
    // on with the entries after the file, and ends with the replay.
    void downloadedFileContinuesTheWalk() {
        // An archive with one member holding two records. The fake canvas records each one as
        // "file", the first two arguments, and the content in hex.
        QTemporaryDir dir;
        const QString path = dir.filePath("h.zip");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(historyArchive(
            {{"a.bin", historyRecord(2, 8, "\x04\x61") + historyRecord(3, 9, "\x04\x62")}}));
        f.close();

        FakeTandemCanvas canvas;
        TandemHelper helper(&canvas);
        SignalLog log(&helper, &canvas);
        QSharedPointer<HistoryPaintData> list;
        int next = -1;
        connect(&helper, &TandemHelper::notifyDownloadPaintFile,
                [&](const QString&, QSharedPointer<HistoryPaintData> data, int index) {
                    list = data;
                    next = index;
                });
        helper.loadHistoryFrom(
            TandemHelper::parseHistoryList(json("{'data':[{'msg':'a','type':2,'seq':1},"
                                                "{'msg':'u','type':1,'seq':3},"
                                                "{'msg':'d','type':2,'seq':4}]}")),
            0);
        // The file is the entry at index 1, so the walk resumes from 2.
        QCOMPARE(next, 2);
        // Sets the current folder to the temporary folder, so any file unpacked to disk would show
        // up in the listing checked below.
        QDir::setCurrent(dir.path());
        helper.paintFileDownloadSuccess(path, list, next);
        // The file's records come in order, then the remaining inline entry (seq 4), then the
        // replay.
        QCOMPARE(canvas.calls, (QStringList{"inline:1:0:a", "file:2:8:0461", "file:3:9:0462",
                                            "inline:4:0:d", "replay"}));
        QCOMPARE(canvas.depth, 0);
        // Read in memory: the folder holds only the archive.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"h.zip"});
        // Once the walk has finished, no load is current.
        QVERIFY(!helper.currentHistoryLoad());
    }

    // A failed download stops the walk and says so; the entries after it are
    // not applied and the replay does not start.
    void failedDownloadStopsTheWalk() {
        // Failure is reported from inside the download signal, before loadHistoryFrom returns.
        FakeTandemCanvas canvas;
        TandemHelper helper(&canvas);
        SignalLog log(&helper, &canvas);
        connect(&helper, &TandemHelper::notifyDownloadPaintFile, &helper,
                [&helper](const QString&, QSharedPointer<HistoryPaintData> data, int index) {
                    helper.paintFileDownloadFailed(data, index);
                });
        helper.loadHistoryFrom(
            TandemHelper::parseHistoryList(
                json("{'data':[{'msg':'u','type':1,'seq':3},{'msg':'d','type':2,'seq':4}]}")),
            0);
        QVERIFY(canvas.calls.isEmpty());
        // The entry after the file is never applied, and the replay does not run.
        QCOMPARE(log.lines, (QStringList{"download:u:1", "syncFailed"}));
    }

    // A second load supersedes the first: the first's download, arriving
    // late, reads nothing and walks no further.
    void secondLoadSupersedesTheFirst() {
        // Both loads stop at the same file and each emits its own list pointer. Answering with the
        // first load's pointer, as success or as failure, changes nothing and emits no failure;
        // only the second load's answer continues the walk.
        QTemporaryDir dir;
        const QString path = dir.filePath("h.zip");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(historyArchive({{"a.bin", historyRecord(2, 8, "\x04\x61")}}));
        f.close();

        FakeTandemCanvas canvas;
        TandemHelper helper(&canvas);
        QList<QPair<QSharedPointer<HistoryPaintData>, int>> downloads;
        connect(&helper, &TandemHelper::notifyDownloadPaintFile,
                [&](const QString&, QSharedPointer<HistoryPaintData> data, int index) {
                    downloads.append({data, index});
                });
        const char* text = "{'data':[{'msg':'u','type':1,'seq':2},{'msg':'d','type':2,'seq':9}]}";
        helper.loadHistoryFrom(TandemHelper::parseHistoryList(json(text)), 0);
        helper.loadHistoryFrom(TandemHelper::parseHistoryList(json(text)), 0);
        QCOMPARE(downloads.size(), 2);
        QSignalSpy failed(&helper, &TandemHelper::notifySyncPaintDataFailed);
        helper.paintFileDownloadSuccess(path, downloads[0].first, downloads[0].second);
        helper.paintFileDownloadFailed(downloads[0].first, downloads[0].second);
        QVERIFY(canvas.calls.isEmpty());
        QCOMPARE(failed.count(), 0);
        helper.paintFileDownloadSuccess(path, downloads[1].first, downloads[1].second);
        QCOMPARE(canvas.calls, (QStringList{"file:2:8:0461", "inline:9:0:d", "replay"}));
    }

    // Each row gives the file content, whether the file is written at all, and the debug line the
    // helper is expected to log.
    void unreadableFilesAreLogged_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("missing") << QByteArray() << false << "合画下载文件读取错误";
        QTest::newRow("not an archive") << QByteArray("no zip") << true << "合画解压文件错误";
        QTest::newRow("an empty member")
            << historyArchive({{"a.bin", QByteArray()}}) << true << "合画解压文件读取错误";
    }
    // QTest fails the test if the expected line is not logged; an unreadable file must also lead
    // to no canvas calls.
    void unreadableFilesAreLogged() {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        QFETCH(QString, logLine);
        QTemporaryDir dir;
        const QString path = dir.filePath("h.zip");
        if (exists) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        FakeTandemCanvas canvas;
        TandemHelper helper(&canvas);
        QTest::ignoreMessage(QtDebugMsg, logLine.toUtf8().constData());
        // Reads the file directly, without a walk.
        helper.loadPaintFile(path);
        QVERIFY(canvas.calls.isEmpty());
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestTandemHelper)
#include "tst_tandem_helper.moc"
