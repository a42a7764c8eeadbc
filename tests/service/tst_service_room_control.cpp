/*
 * Checks the rules the service applies to room requests made over HTTP: control requests and
 * answers, removal, change of owner, extension and expiry. Each test makes its own room with
 * room() and opens sockets for its members. Then it checks both the status field of each HTTP
 * reply (0 when accepted, 403, 400, 404 or 409 when refused) and the notices that reach each
 * socket. Three tests share the service started in initTestCase. extensionThenExpiry starts one
 * whose rooms last 4 seconds, so the expiry sweep can be seen.
 */
#include "room_client.h"

#include <QtTest>

using namespace roomtest;

// What the room server enforces behind the room panel: drawing control asked,
// refused, granted and released (and the control list a member receives),
// removal (the socket closed and refused), the change of owner, and the
// room's time (extension, then expiry).
class TstServiceRoomControl : public QObject {
    Q_OBJECT

    ServiceProcess service_;
    QJsonObject owner_, member_, third_;

    QJsonObject signIn(ServiceProcess& service, const QString& phone) {
        QString error;
        const QJsonObject u = service.registerAndSignIn(phone, QStringLiteral("pw"), &error);
        if (u.isEmpty())
            qWarning("%s", qPrintable(error));
        return u;
    }
    static qint64 id(const QJsonObject& user) { return ServiceProcess::idOf(user); }
    static QString token(const QJsonObject& user) { return ServiceProcess::tokenOf(user); }
    // Reads the reply's status field, which these tests expect to be 0 when a request is accepted.
    static qint64 status(const QJsonObject& reply) { return num(reply, "status"); }

    // owner_ on floor 1, member_ on 2, third_ on 3.
    qint64 room(QString* address, ServiceProcess& service, const QJsonObject& owner,
                const QList<QJsonObject>& others) {
        // Members join in list order, so the first gets floor 2 and the second floor 3. Each join
        // overwrites *address, so the last join's serverAddress is kept; with no others, *address
        // is left untouched.
        const qint64 r = num(data(createRoom(service, owner)), "roomId");
        for (const QJsonObject& u : others)
            *address = data(joinRoom(service, r, u)).value("serverAddress").toString();
        return r;
    }
    bool open(RoomClient& c, const QString& address, qint64 room, const QJsonObject& user) {
        return c.open(address, room, id(user), token(user));
    }

private Q_SLOTS:
    void initTestCase() {
        QString error;
        QVERIFY2(service_.start(&error), qPrintable(error));
        owner_ = signIn(service_, QStringLiteral("13700000041"));
        member_ = signIn(service_, QStringLiteral("13700000042"));
        third_ = signIn(service_, QStringLiteral("13700000043"));
        QVERIFY(!owner_.isEmpty() && !member_.isEmpty() && !third_.isEmpty());
    }

    void controlRequestAnswerAndTheControlList() {
        QString address;
        const qint64 r = room(&address, service_, owner_, {member_, third_});
        RoomClient a, b, c;
        QVERIFY(open(a, address, r, owner_) && open(b, address, r, member_) &&
                open(c, address, r, third_));
        const auto apply = [&](const QJsonObject& who, int floor) {
            return roomPost(service_, QStringLiteral("/room/%1/control/apply/%2").arg(r).arg(floor),
                            who);
        };
        const auto deal = [&](const QJsonObject& who, qint64 applyId, int action) {
            return roomPost(service_,
                            QStringLiteral("/room/%1/control/deal/%2").arg(r).arg(applyId), who,
                            {{QStringLiteral("action"), QString::number(action)}});
        };
        // Only the owner asks, and never for the own floor.
        QCOMPARE(status(apply(member_, 3)), 403);
        QCOMPARE(status(apply(owner_, 1)), 400);
        QCOMPARE(status(apply(owner_, 9)), 404);

        // Refused: only the applicant hears it, with the answering painter.
        const qint64 first = num(data(apply(owner_, 2)), "applyId");
        const QJsonObject ask = b.waitFor(QStringLiteral("control.apply"));
        QCOMPARE(num(data(ask), "applyId"), first);
        QCOMPARE(num(data(ask).value("user").toObject(), "id"), id(owner_));
        QCOMPARE(c.count(QStringLiteral("control.apply")), 0);
        // Only the painter of the asked floor may answer. A second answer to the same request gets
        // 409.
        QCOMPARE(status(deal(third_, first, 2)), 403);  // not the painter asked
        QCOMPARE(status(deal(member_, first, 2)), 0);
        QCOMPARE(status(deal(member_, first, 1)), 409);  // answered already
        const QJsonObject refused = a.waitFor(QStringLiteral("control.refuse"));
        QCOMPARE(num(data(refused).value("answerUser").toObject(), "id"), id(member_));
        QCOMPARE(num(data(refused).value("applyUser").toObject(), "id"), id(owner_));
        // The 200 ms wait gives any refusal sent to b or c time to arrive before the counts are
        // read.
        QTest::qWait(200);
        QCOMPARE(
            b.count(QStringLiteral("control.refuse")) + c.count(QStringLiteral("control.refuse")),
            0);

        // Granted: everyone hears it, and a socket opened later has it in its list.
        const qint64 second = num(data(apply(owner_, 2)), "applyId");
        // b already holds the first request's notice, so the filter waits for the notice of the
        // second request.
        QVERIFY(!b.waitFor(QStringLiteral("control.apply"), [&](const QJsonObject& e) {
                      return num(data(e), "applyId") == second;
                  }).isEmpty());
        QCOMPARE(status(deal(member_, second, 1)), 0);
        for (RoomClient* m : {&a, &b, &c})
            QCOMPARE(num(data(m->waitFor(QStringLiteral("control.success"))), "layerId"), 2);
        RoomClient late;
        // A second socket for third_, which takes over from c, receives in its room.initData the
        // control granted before it opened.
        QVERIFY(open(late, address, r, third_));
        const QJsonArray controls =
            data(late.waitFor(QStringLiteral("room.initData"))).value("controls").toArray();
        QCOMPARE(controls.size(), 1);
        const QJsonObject held = controls.first().toObject();
        QCOMPARE(num(held, "layerId"), 2);
        QCOMPARE(num(held.value("user").toObject(), "id"), id(owner_));
        QCOMPARE(num(held.value("targetUser").toObject(), "id"), id(member_));

        // Only the controller lets go; the notice carries the list left.
        QCOMPARE(status(roomPost(service_, QStringLiteral("/room/%1/control/release/2").arg(r),
                                 member_)),
                 403);
        QCOMPARE(
            status(roomPost(service_, QStringLiteral("/room/%1/control/release/2").arg(r), owner_)),
            0);
        const QJsonObject released = b.waitFor(QStringLiteral("control.release"));
        QCOMPARE(data(released).value("controls").toArray().size(), 0);
    }

    void kickClosesAndRefusesTheSocket() {
        QString address;
        const qint64 r = room(&address, service_, owner_, {member_, third_});
        RoomClient a, b, c;
        QVERIFY(open(a, address, r, owner_) && open(b, address, r, member_) &&
                open(c, address, r, third_));
        const auto kick = [&](const QJsonObject& by, const QJsonObject& who) {
            return roomPost(service_, QStringLiteral("/room/%1/kick").arg(r), by,
                            {{QStringLiteral("kickedUserId"), QString::number(id(who))}});
        };
        QCOMPARE(status(kick(member_, third_)), 403);  // members remove nobody
        // The owner cannot remove themself (400).
        QCOMPARE(status(kick(owner_, owner_)), 400);   // nor the owner themself
        QCOMPARE(status(kick(owner_, member_)), 0);
        // The removed member hears it first, then the socket goes.
        const QJsonObject told = b.waitFor(QStringLiteral("room.kick"));
        QCOMPARE(num(data(told), "memberId"), id(member_));
        QCOMPARE(num(data(told), "layerId"), 2);
        QVERIFY(!c.waitFor(QStringLiteral("room.kick")).isEmpty());
        QTRY_VERIFY(b.isClosed());
        // Refused afterwards, and its floor is empty for the others.
        RoomClient again;
        QVERIFY(!open(again, address, r, member_));
        RoomClient late;
        QVERIFY(open(late, address, r, third_));
        const QJsonArray members =
            data(late.waitFor(QStringLiteral("room.initData"))).value("members").toArray();
        // Index 1 is floor 2, which is now empty (memberId 0).
        QCOMPARE(num(members.at(1).toObject(), "memberId"), 0);
        // A second removal finds nobody.
        QCOMPARE(status(kick(owner_, member_)), 404);
    }

    void ownerChangeMovesTheOwnersActs() {
        QString address;
        const qint64 r = room(&address, service_, owner_, {member_, third_});
        RoomClient a, b;
        QVERIFY(open(a, address, r, owner_) && open(b, address, r, member_));
        // The owner controls the empty floor 4 when the ownership passes.
        QCOMPARE(
            status(roomPost(service_, QStringLiteral("/room/%1/control/apply/4").arg(r), owner_)),
            0);
        QVERIFY(!b.waitFor(QStringLiteral("control.success")).isEmpty());
        const auto change = [&](const QJsonObject& by, const QJsonObject& to) {
            return roomPost(service_, QStringLiteral("/room/%1/changeOwner").arg(r), by,
                            {{QStringLiteral("changeTo"), QString::number(id(to))}});
        };
        QCOMPARE(status(change(member_, member_)), 403);
        QCOMPARE(status(change(owner_, member_)), 0);
        for (RoomClient* m : {&a, &b}) {
            const QJsonObject changed = m->waitFor(QStringLiteral("room.changeOwner"));
            QCOMPARE(num(data(changed), "orgOwner"), id(owner_));
            QCOMPARE(num(data(changed), "changeTo"), id(member_));
        }
        // Control ends with the ownership: nobody is left controlled.
        const QJsonObject released = b.waitFor(QStringLiteral("control.release"));
        QCOMPARE(num(data(released).value("user").toObject(), "id"), id(owner_));
        QCOMPARE(data(released).value("controls").toArray().size(), 0);
        // The former owner's acts are refused, the new owner's taken.
        QCOMPARE(status(roomPost(service_, QStringLiteral("/room/%1/extendDate").arg(r), owner_)),
                 403);
        QCOMPARE(status(roomPost(service_, QStringLiteral("/room/%1/kick").arg(r), owner_,
                                 {{QStringLiteral("kickedUserId"), QString::number(id(third_))}})),
                 403);
        // The new owner can now ask for floor 3 and is accepted.
        QCOMPARE(
            status(roomPost(service_, QStringLiteral("/room/%1/control/apply/3").arg(r), member_)),
            0);
        RoomClient late;
        QVERIFY(open(late, address, r, third_));
        QCOMPARE(num(data(late.waitFor(QStringLiteral("room.initData"))).value("room").toObject(),
                     "currOwnerId"),
                 id(member_));
    }

    // A service whose rooms last 4 s: the owner extends once, then the room
    // ends for everyone and refuses what comes after.
    void extensionThenExpiry() {
        ServiceProcess short_;
        QString error;
        // Rooms on this service last 4 seconds. The expiry waits below allow 15 s for a and 5 s
        // more for b.
        QVERIFY2(short_.start(&error, {QStringLiteral("--room-lifetime"), QStringLiteral("4")}),
                 qPrintable(error));
        const QJsonObject owner = signIn(short_, QStringLiteral("13700000051"));
        const QJsonObject member = signIn(short_, QStringLiteral("13700000052"));
        QString address;
        const qint64 r = room(&address, short_, owner, {member});
        RoomClient a, b;
        QVERIFY(open(a, address, r, owner) && open(b, address, r, member));
        const qint64 lastSecond =
            num(data(b.waitFor(QStringLiteral("room.initData"))).value("room").toObject(),
                "lastSecond");
        // Time has already passed since creation, so between 1 and 4 seconds remain.
        QVERIFY(lastSecond >= 1 && lastSecond <= 4);
        QCOMPARE(status(roomPost(short_, QStringLiteral("/room/%1/extendDate").arg(r), member)),
                 403);
        const QJsonObject extended =
            roomPost(short_, QStringLiteral("/room/%1/extendDate").arg(r), owner);
        QCOMPARE(status(extended), 0);
        // The reply's data is the number of seconds left after the extension. For example, if 3
        // were left, adding 4 gives 7; it can be at most 8.
        const qint64 left = num(extended, "data");
        QVERIFY2(left > lastSecond && left <= 8, qPrintable(QString::number(left)));
        QCOMPARE(num(data(b.waitFor(QStringLiteral("room.extend.date"))), "extendSecond"), 4);
        // The sweep ends the room: the notice, then every socket closes.
        QVERIFY(!a.waitFor(QStringLiteral("room.expire"), {}, 15000).isEmpty());
        QVERIFY(!b.waitFor(QStringLiteral("room.expire"), {}, 5000).isEmpty());
        QTRY_VERIFY(a.isClosed() && b.isClosed());
        RoomClient again;
        // After expiry, opening the socket is refused, and both extending and joining get 409.
        QVERIFY(!open(again, address, r, member));
        QCOMPARE(status(roomPost(short_, QStringLiteral("/room/%1/extendDate").arg(r), owner)),
                 409);
        QCOMPARE(status(joinRoom(short_, r, member)), 409);
    }
};

QTEST_GUILESS_MAIN(TstServiceRoomControl)
#include "tst_service_room_control.moc"
