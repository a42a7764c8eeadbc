// The records of room messages read from their data objects.
#include <QJsonDocument>
#include <QtTest>

#include "team/room_records.h"

namespace {

// Parses text into an object. Text that is not valid JSON, or is not an object, gives an empty
// object, since a failed parse yields a null document.
QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

}  // namespace

// Each record type's fromJson is fed a JSON object and returns a value that tests as false when no
// record results.
class TestRoomRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An empty object gives no record, whatever the record.
    void emptyObjectsGiveNothing() {
        // An object with no keys at all gives no record for every type listed here.
        const QJsonObject empty;
        QVERIFY(!RoomInitData::fromJson(empty));
        QVERIFY(!RoomMember::fromJson(empty));
        QVERIFY(!LayerControl::fromJson(empty));
        QVERIFY(!RoomUserNotice::fromJson(empty));
        QVERIFY(!RoomExtendNotice::fromJson(empty));
        QVERIFY(!OwnerChangeNotice::fromJson(empty));
        QVERIFY(!ReqControlNotice::fromJson(empty));
        QVERIFY(!ControlRet::fromJson(empty));
        QVERIFY(!ControlsNotice::fromJson(empty));
        QVERIFY(!PaintData::fromJson(empty));
        QVERIFY(!SendPaintDataResponse::fromJson(empty));
    }

    // Integers are exact 32-bit numbers or 0.
    void integers_data() {
        // The value column is spliced into the JSON as raw text, so strings, null and booleans
        // reach the parser with their JSON types.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("read");
        QTest::newRow("number") << QByteArray("42") << 42;
        QTest::newRow("negative") << QByteArray("-3") << -3;
        QTest::newRow("largest") << QByteArray("2147483647") << 2147483647;
        // Written as -2147483647 - 1 because 2147483648 does not fit in an int, so negating it
        // would not give an int.
        QTest::newRow("smallest") << QByteArray("-2147483648") << int(-2147483647 - 1);
        // One past the int range reads as 0; it is not wrapped or clamped.
        QTest::newRow("past 32 bits") << QByteArray("2147483648") << 0;
        // A fraction reads as 0, not truncated to 1.
        QTest::newRow("fraction") << QByteArray("1.5") << 0;
        // A numeric string does not count as a number.
        QTest::newRow("string") << QByteArray("\"42\"") << 0;
        QTest::newRow("null") << QByteArray("null") << 0;
        QTest::newRow("bool") << QByteArray("true") << 0;
    }
    void integers() {
        QFETCH(QByteArray, value);
        QFETCH(int, read);
        // Only paintSeq changes between rows; senderId is the same in every row.
        const QByteArray text = "{\"paintSeq\":" + value + ",\"senderId\":1}";
        auto paint = PaintData::fromJson(json(text.constData()));
        QVERIFY(paint);
        QCOMPARE(paint->paintSeq, read);
    }

    // A member with only a nick is still a record, with zero ids and status and no profiles.
    void memberWithOnlyANickIsAnEmptyPlace() {
        auto member = RoomMember::fromJson(json(R"({"nick":"空位"})"));
        QVERIFY(member);
        QCOMPARE(member->memberId, 0);
        QCOMPARE(member->tcpStatus, 0);
        QCOMPARE(member->nick, QStringLiteral("空位"));
        QVERIFY(member->profiles.isEmpty());
    }

    void memberFields() {
        // Sets every member field and a mixed profiles array. The assertions then read each field
        // back under its own key.
        auto m = RoomMember::fromJson(
            json(R"({"createTime":"t","id":1,"layerId":2,"memberId":3,"nick":"n","roomId":4,)"
                 R"("tcpStatus":2,"avatar":"a","fansCount":5,"sex":1,)"
                 R"("profiles":[{"columnType":6,"columnValue":7},"x",{}]})"));
        QVERIFY(m);
        QCOMPARE(m->createTime, QStringLiteral("t"));
        QCOMPARE(m->id, 1);
        QCOMPARE(m->layerId, 2);
        QCOMPARE(m->memberId, 3);
        QCOMPARE(m->roomId, 4);
        // The tcpStatus value 2 in the input compares equal to RoomMember::kOffline.
        QCOMPARE(m->tcpStatus, RoomMember::kOffline);
        QCOMPARE(m->avatar, QStringLiteral("a"));
        QCOMPARE(m->fansCount, 5);
        QCOMPARE(m->sex, 1);
        // Every element is a profile; one that is not an object reads as zeros.
        QCOMPARE(m->profiles.size(), 3);
        QCOMPARE(m->profiles[0].columnType, 6);
        QCOMPARE(m->profiles[0].columnValue, 7);
        // The string "x" gives a profile with zero fields rather than being skipped, so the count
        // stays 3.
        QCOMPARE(m->profiles[1].columnType, 0);
    }

    void controlAnswerUsers() {
        // A nested user record is left empty when its key is missing, when it is an empty object,
        // or when it is not an object.
        auto noAnswer = ControlRet::fromJson(json(R"({"layerId":2,"applyUser":{"id":5}})"));
        QVERIFY(noAnswer);
        QVERIFY(!noAnswer->answerUser);
        QCOMPARE(noAnswer->applyUser->id, 5);
        auto emptyApply = ControlRet::fromJson(json(R"({"layerId":2,"applyUser":{}})"));
        QVERIFY(emptyApply);
        QVERIFY(!emptyApply->applyUser);
        auto notAnObject = ControlRet::fromJson(json(R"({"layerId":2,"applyUser":"5"})"));
        QVERIFY(!notAnObject->applyUser);
    }

    // Each row gives the room-state text and whether a room, how many members and how many
    // controls come out of it.
    void roomState_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("hasRoom");
        QTest::addColumn<int>("members");
        QTest::addColumn<int>("controls");
        // Of the three members, the empty object is dropped, so two remain. A control whose
        // targetUser is {} still counts.
        QTest::newRow("complete")
            << QByteArray(R"({"room":{"id":3,"name":"r","paintVersion":3,"groupId":"g"},)"
                          R"("members":[{"layerId":1},{},{"layerId":2}],"maxPaintCount":4,)"
                          R"("controls":[{"layerId":1,"user":{"id":2},"targetUser":{}}]})")
            << true << 2 << 1;
        QTest::newRow("without room")
            << QByteArray(R"({"members":[{"layerId":1}]})") << false << 1 << 0;
        QTest::newRow("without members") << QByteArray(R"({"room":{"id":3}})") << true << 0 << 0;
        // Unlike a nested user, an empty room object still yields a room.
        QTest::newRow("room an empty object")
            << QByteArray(R"({"room":{},"maxPaintCount":1})") << true << 0 << 0;
        // A members value that is not an array gives no members and is not an error.
        QTest::newRow("members not an array")
            << QByteArray(R"({"room":{"id":3},"members":{}})") << true << 0 << 0;
    }
    void roomState() {
        QFETCH(QByteArray, text);
        QFETCH(bool, hasRoom);
        QFETCH(int, members);
        QFETCH(int, controls);
        // Room state parses as long as the object is not empty, even without a room or members.
        auto init = RoomInitData::fromJson(json(text.constData()));
        QVERIFY(init);
        QCOMPARE(bool(init->room), hasRoom);
        QCOMPARE(init->members.size(), members);
        QCOMPARE(init->controls.size(), controls);
    }

    void roomDetailFields() {
        // Sets every room field and maxPaintCount so that each can be read back.
        auto init = RoomInitData::fromJson(
            json(R"({"room":{"allowWatch":1,"createTime":"c","currOwnerId":2,"id":3,"name":"n",)"
                 R"("joinedUserCount":4,"pwd":"1234","status":5,"type":6,"userId":7,"userLimit":8,)"
                 R"("paintVersion":9,"lastSecond":10,"groupId":"g"},"maxPaintCount":11})"));
        QVERIFY(init && init->room);
        const RoomDetail& r = *init->room;
        QCOMPARE(r.allowWatch, 1);
        QCOMPARE(r.createTime, QStringLiteral("c"));
        QCOMPARE(r.currOwnerId, 2);
        QCOMPARE(r.id, 3);
        QCOMPARE(r.name, QStringLiteral("n"));
        QCOMPARE(r.joinedUserCount, 4);
        // A password written as a string stays text, not a number.
        QCOMPARE(r.pwd, QStringLiteral("1234"));
        QCOMPARE(r.status, 5);
        QCOMPARE(r.type, 6);
        QCOMPARE(r.userId, 7);
        QCOMPARE(r.userLimit, 8);
        QCOMPARE(r.paintVersion, 9);
        QCOMPARE(r.lastSecond, 10);
        QCOMPARE(r.groupId, QStringLiteral("g"));
        QCOMPARE(init->maxPaintCount, 11);
    }

    void controlsNoticeWithoutControlsIsEmpty() {
        // Without a controls key the notice still parses, with an empty list.
        auto notice = ControlsNotice::fromJson(json(R"({"roomId":3,"user":{"id":1}})"));
        QVERIFY(notice);
        QVERIFY(notice->controls.isEmpty());
        QCOMPARE(notice->user->id, 1);
    }

    void noticeFields() {
        // Checks the fields of the three other notice types.
        auto extend =
            RoomExtendNotice::fromJson(json(R"({"userId":1,"roomId":2,"extendSecond":3})"));
        QCOMPARE(extend->extendSecond, 3);
        auto owner = OwnerChangeNotice::fromJson(json(R"({"orgOwner":1,"changeTo":2})"));
        QCOMPARE(owner->orgOwner, 1);
        QCOMPARE(owner->changeTo, 2);
        auto apply = ReqControlNotice::fromJson(json(
            R"({"applyId":1,"layerId":2,"roomId":3,"user":{"id":4,"nick":"n","avatar":"a","sex":2}})"));
        QCOMPARE(apply->applyId, 1);
        QCOMPARE(apply->layerId, 2);
        QCOMPARE(apply->roomId, 3);
        QCOMPARE(apply->user->nick, QStringLiteral("n"));
        QCOMPARE(apply->user->avatar, QStringLiteral("a"));
        QCOMPARE(apply->user->sex, 2);
    }

    void paintResponse() {
        // Each penIds element follows the integer rule: "6" and 7.5 become 0 in their places
        // rather than being dropped, giving {5, 0, 0, 8}.
        auto r = SendPaintDataResponse::fromJson(json(
            R"({"startId":1,"endId":2,"paintSeq":3,"roomId":4,"type":1,"penIds":[5,"6",7.5,8]})"));
        QVERIFY(r);
        QCOMPARE(r->startId, 1);
        QCOMPARE(r->endId, 2);
        QCOMPARE(r->paintSeq, 3);
        QCOMPARE(r->roomId, 4);
        QCOMPARE(r->type, 1);
        QCOMPARE(r->penIds, (QList<int>{5, 0, 0, 8}));
        // No penIds key gives an empty list.
        auto noPens = SendPaintDataResponse::fromJson(json(R"({"endId":2})"));
        QVERIFY(noPens->penIds.isEmpty());
    }

    void paintSeqAsTextReadsZero() {
        // paintSeq as text reads as 0. paintContent is kept as the base64 text it arrived as, not
        // decoded.
        auto paint = PaintData::fromJson(json(R"({"paintSeq":"5","paintContent":"BA=="})"));
        QVERIFY(paint);
        QCOMPARE(paint->paintSeq, 0);
        QCOMPARE(paint->paintContent, QStringLiteral("BA=="));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestRoomRecords)
#include "tst_room_records.moc"
