/*
 * Checks the room socket of a running service and the history requests around it. Most tests share
 * one service started in initTestCase with four signed-in users, and each builds a fresh room with
 * twoMemberRoom before opening RoomClient sockets. Because every room is new, paint numbering
 * starts again at 1 in each test. Results are read from the notices each socket received, from
 * message lists over HTTP, and from lines in the service log when a socket is refused.
 * expiredTokenIsRefused and stopsCleanlyWithMembersConnected start their own service process with
 * their own users.
 */
#include "room_client.h"

#include <QtTest>

using namespace roomtest;

// The room socket of the real service: who may open it, how paint is numbered,
// stored and relayed, what happens to broken frames, which notices the room's
// requests send, and the history a late member reads.
class TstServiceRoom : public QObject {
    Q_OBJECT

    ServiceProcess service_;
    // stranger_ signs in but never joins a room, and third_ joins only in the tests that add a
    // late member.
    QJsonObject owner_, member_, third_, stranger_;

    // An empty object means registration or sign-in failed; the error is printed and initTestCase
    // rejects the empty result.
    QJsonObject signIn(const QString& phone) {
        QString error;
        const QJsonObject u = service_.registerAndSignIn(phone, QStringLiteral("pw"), &error);
        if (u.isEmpty())
            qWarning("%s", qPrintable(error));
        return u;
    }
    static qint64 id(const QJsonObject& user) { return ServiceProcess::idOf(user); }
    static QString token(const QJsonObject& user) { return ServiceProcess::tokenOf(user); }

    // A room of owner_ (floor 1) and member_ (floor 2); returns the room id and
    // the serverAddress of the join reply.
    qint64 twoMemberRoom(QString* address) {
        // Nothing is checked here: a failed creation shows up as room id 0, and a failed join as
        // an empty address. Several callers check the room id.
        const QJsonObject created = createRoom(service_, owner_);
        const qint64 room = num(data(created), "roomId");
        const QJsonObject joined = joinRoom(service_, room, member_);
        *address = data(joined).value(QStringLiteral("serverAddress")).toString();
        return room;
    }

private Q_SLOTS:
    void initTestCase();
    void socketAdmitsOnlyASeatedMemberWithItsToken_data();
    void socketAdmitsOnlyASeatedMemberWithItsToken();
    void expiredTokenIsRefused();
    void paintIsNumberedStoredThenRelayedInOneOrder();
    void brokenFramesAreDroppedBeforeUse_data();
    void brokenFramesAreDroppedBeforeUse();
    void unfinishedPayloadIsCapped();
    void roomRequestsReachMembersAsNotices();
    void secondSocketSupersedesTheFirst();
    void stopsCleanlyWithMembersConnected();
};

void TstServiceRoom::initTestCase() {
    QString error;
    QVERIFY2(service_.start(&error), qPrintable(error));
    owner_ = signIn(QStringLiteral("13700000001"));
    member_ = signIn(QStringLiteral("13700000002"));
    third_ = signIn(QStringLiteral("13700000003"));
    stranger_ = signIn(QStringLiteral("13700000004"));
    QVERIFY(!owner_.isEmpty() && !member_.isEmpty() && !third_.isEmpty() && !stranger_.isEmpty());
}

// When a socket is refused, the client only sees open fail, so httpStatus is matched against the
// service log line. 101, the upgrade status, is carried for the admitted row but never checked
// there.
void TstServiceRoom::socketAdmitsOnlyASeatedMemberWithItsToken_data() {
    QTest::addColumn<QString>("who");      // whose user id is in the address
    QTest::addColumn<QString>("tokenOf");  // whose token is sent ("-": none, "x": made up)
    QTest::addColumn<bool>("admitted");
    QTest::addColumn<int>("httpStatus");
    QTest::newRow("member with own token") << "member"
                                           << "member" << true << 101;
    // Without a token, or with one the service never issued, the socket is refused with 401.
    QTest::newRow("no token") << "member"
                              << "-" << false << 401;
    QTest::newRow("unknown token") << "member"
                                   << "x" << false << 401;
    // The owner's token is valid but belongs to another user than the id in the address, so the
    // result is 403, not 401.
    QTest::newRow("another member's token") << "member"
                                            << "owner" << false << 403;
    // A valid token whose user holds no seat in the room is refused with 403.
    QTest::newRow("signed in but not seated") << "stranger"
                                              << "stranger" << false << 403;
}

void TstServiceRoom::socketAdmitsOnlyASeatedMemberWithItsToken() {
    QFETCH(QString, who);
    QFETCH(QString, tokenOf);
    QFETCH(bool, admitted);
    QFETCH(int, httpStatus);
    QString address;
    const qint64 room = twoMemberRoom(&address);
    QVERIFY(room > 0);
    // Any name other than "member" or "owner" maps to stranger_.
    const auto user = [&](const QString& name) {
        return name == "member" ? member_ : name == "owner" ? owner_ : stranger_;
    };
    const QString tok = tokenOf == "-"   ? QString()
                        : tokenOf == "x" ? QStringLiteral("0123456789abcdef")
                                         : token(user(tokenOf));
    RoomClient client;
    QCOMPARE(client.open(address, room, id(user(who)), tok), admitted);
    if (admitted) {
        // An admitted socket is sent room.initData first; it must name this room and carry an
        // empty pwd.
        const QJsonObject init = client.waitFor(QStringLiteral("room.initData"));
        QCOMPARE(num(data(init).value("room").toObject(), "id"), room);
        QCOMPARE(data(init).value("room").toObject().value("pwd").toString(), QString());
    } else {
        // QTRY_VERIFY polls the log until the line appears or its default timeout runs out,
        // because the service writes the line asynchronously.
        QTRY_VERIFY(service_.log().contains(
            QStringLiteral("refused socket for room %1 -> %2").arg(room).arg(httpStatus)));
    }
}

void TstServiceRoom::expiredTokenIsRefused() {
    ServiceProcess shortLived;
    QString error;
    // This service's tokens last 2 seconds. The 3-second wait before opening guarantees the
    // owner's token has expired, so the refusal is 401.
    QVERIFY2(shortLived.start(&error, {QStringLiteral("--token-lifetime"), QStringLiteral("2")}),
             qPrintable(error));
    const QJsonObject owner =
        shortLived.registerAndSignIn(QStringLiteral("13700000011"), QStringLiteral("pw"), &error);
    QVERIFY2(!owner.isEmpty(), qPrintable(error));
    const QJsonObject created = createRoom(shortLived, owner);
    const qint64 room = num(data(created), "roomId");
    // No one else joins here, so the address comes from the create reply instead of a join reply.
    const QString address = data(created).value("serverAddress").toString();
    QTest::qWait(3000);
    RoomClient client;
    QVERIFY(!client.open(address, room, id(owner), token(owner)));
    QTRY_VERIFY(
        shortLived.log().contains(QStringLiteral("refused socket for room %1 -> 401").arg(room)));
}

void TstServiceRoom::paintIsNumberedStoredThenRelayedInOneOrder() {
    QString address;
    const qint64 room = twoMemberRoom(&address);
    RoomClient a, b;
    QVERIFY(a.open(address, room, id(owner_), token(owner_)));
    QVERIFY(b.open(address, room, id(member_), token(member_)));
    // Waiting for room.online on a ensures both sockets are in the room before any paint is sent.
    QVERIFY(!a.waitFor(QStringLiteral("room.online")).isEmpty());

    // Both paint at once; one claims to be the other inside its data.
    const int perMember = 20;
    // The two clients send alternately, 40 chunks in all. Each of a's requests claims member_ as
    // senderId and userId inside its data.
    for (int i = 0; i < perMember; ++i) {
        // The numbers i + 1 become the response's startId, which view uses to rebuild the chunk a
        // response stands for.
        a.send(paintRequest(
            wholeChunk("A" + QByteArray::number(i)), i + 1, i + 1,
            {{QStringLiteral("senderId"), id(member_)}, {QStringLiteral("userId"), id(member_)}}));
        b.send(paintRequest(wholeChunk("B" + QByteArray::number(i)), i + 1, i + 1));
    }
    const auto seen = [](const RoomClient& c) {
        return c.count(QStringLiteral("paint.broadcast"));
    };
    // Each client gets 40 paint.broadcast entries: 20 responses to its own chunks and 20 relays of
    // the other member's.
    QTRY_COMPARE(seen(a), 2 * perMember);
    QTRY_COMPARE(seen(b), 2 * perMember);

    // Each member's view: seq -> (sender, chunk). Own chunks come back as
    // responses (matched by startId), the other's as broadcasts.
    const auto view = [&](const RoomClient& c, qint64 self, char selfTag) {
        QMap<qint64, QPair<qint64, QByteArray>> v;
        for (const auto& e : c.received) {
            if (e.value("action").toString() != "paint.broadcast")
                continue;
            const QJsonObject d = data(e);
            const qint64 seq = num(d, "paintSeq");
            if (e.value("msgType").toString() == "response") {
                v[seq] = {self, wholeChunk(selfTag + QByteArray::number(num(d, "startId") - 1))};
                if (num(d, "roomId") != room)
                    v[seq].first = -1;
            } else {
                // A relay's sender is its senderId, and its chunk is the base64-decoded
                // paintContent.
                v[seq] = {num(d, "senderId"),
                          QByteArray::fromBase64(d.value("paintContent").toString().toLatin1())};
            }
        }
        return v;
    };
    const auto va = view(a, id(owner_), 'A');
    const auto vb = view(b, id(member_), 'B');
    QCOMPARE(va.size(), 2 * perMember);
    // With 40 keys, the first being 1 and the last 40, the keys are exactly 1 to 40 with no gap or
    // duplicate.
    QCOMPARE(va.firstKey(), 1);
    QCOMPARE(va.lastKey(), 2 * perMember);  // contiguous: 40 distinct numbers from 1 to 40
    // Equal maps mean both members saw the same sender and bytes for every seq, so they applied
    // one order.
    QCOMPARE(va, vb);
    // The sender is the socket's user whatever the data claims, and each
    // member's chunks keep their sending order.
    QList<QByteArray> fromA;
    // at(1) reads the A or B tag that follows each chunk's first byte. QMap iterates by ascending
    // seq, so fromA lists a's chunks in numbering order.
    for (const auto& p : va)
        if (p.second.at(1) == 'A') {
            // Every A chunk is credited to owner_, even though its data claimed member_.
            QCOMPARE(p.first, id(owner_));
            fromA.append(p.second);
        }
    // A's chunks are numbered in the order a sent them: A0 first, A19 last.
    for (int i = 0; i < perMember; ++i)
        QCOMPARE(fromA.at(i), wholeChunk("A" + QByteArray::number(i)));

    // The store holds the same, and a member entering later reads it all.
    QVERIFY(!joinRoom(service_, room, third_).isEmpty());
    RoomClient late;
    QVERIFY(late.open(address, room, id(third_), token(third_)));
    const QJsonObject init = late.waitFor(QStringLiteral("room.initData"));
    // A member opening later is told that 40 paints exist, the number its history read should
    // reach.
    QCOMPARE(num(data(init), "maxPaintCount"), 2 * perMember);
    // This service has no archiving, so all 40 entries are inline (type 2). Each must match the
    // live view's sender and bytes for its seq.
    const QJsonArray list = messageList(service_, room, third_);
    QCOMPARE(list.size(), 2 * perMember);
    for (int i = 0; i < list.size(); ++i) {
        const QJsonObject m = list.at(i).toObject();
        QCOMPARE(num(m, "seq"), i + 1);
        QCOMPARE(num(m, "type"), 2);
        QCOMPARE(num(m, "userId"), va.value(i + 1).first);
        QCOMPARE(QByteArray::fromBase64(m.value("msg").toString().toLatin1()),
                 va.value(i + 1).second);
    }
    // From a sequence number on, as a member that applied up to 30 asks.
    QCOMPARE(num(messageList(service_, room, third_, 31).first().toObject(), "seq"), 31);
}

// Each row is a frame sent raw on a's socket before a valid paint request. Bytes 0 to 3 of a frame
// hold the declared length, least significant byte first, as withLength writes it.
void TstServiceRoom::brokenFramesAreDroppedBeforeUse_data() {
    QTest::addColumn<QByteArray>("frame");
    const QByteArray good = encodeFrame(paintRequest(wholeChunk("x")));
    const auto withLength = [&](quint32 n) {
        QByteArray f = good;
        for (int i = 0; i < 4; ++i)
            f[i] = static_cast<char>((n >> (8 * i)) & 0xff);
        return f;
    };
    // Only the two low length bytes are read, which is enough because the small request's length
    // is below 65536. real + 1 and real - 1 are then lengths that disagree with what the block
    // decompresses to.
    const quint32 real =
        static_cast<quint32>(good.at(0) & 0xff) | static_cast<quint32>(good.at(1) & 0xff) << 8;
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("4 bytes") << good.left(4);
    QTest::newRow("length 0") << withLength(0);
    // The declared length is one byte over the 256 KiB cap.
    QTest::newRow("length above the cap") << withLength(256 * 1024 + 1);
    QTest::newRow("length near 4 GiB") << withLength(0xffffffffu);
    QTest::newRow("decompresses to fewer bytes") << withLength(real + 1);
    QTest::newRow("decompresses to more bytes") << withLength(real - 1);
    // The declared length is 4, followed by a 200-byte block that cannot decompress to only 4
    // bytes.
    QTest::newRow("block longer than LZ4 allows for the length")
        << withLength(4) + QByteArray(200, '\x11');
    QTest::newRow("truncated block") << good.left(good.size() - 3);
    QTest::newRow("json without prefix")
        << QJsonDocument(paintRequest(wholeChunk("x"))).toJson(QJsonDocument::Compact);
    // A well-formed frame whose JSON is an array. "[1,2,3]" is 7 bytes, so only the low length
    // byte is set and the other three stay 0. The frame is cut to 4 bytes plus the compressed
    // size.
    QTest::newRow("array, not an object") << encodeFrame(QJsonObject()).left(0) + [] {
        const QByteArray t = "[1,2,3]";
        QByteArray f(4 + LZ4_compressBound(t.size()), 0);
        f[0] = static_cast<char>(t.size());
        const int c = LZ4_compress_default(t.constData(), f.data() + 4, t.size(),
                                           LZ4_compressBound(t.size()));
        return f.left(4 + c);
    }();
    // The chunk has only its marker byte \x04 and no payload.
    QTest::newRow("chunk of one byte") << encodeFrame(paintRequest(QByteArray(1, '\x04')));
    QTest::newRow("chunk not base64") << encodeFrame(
        paintRequest({}, 0, 0, {{QStringLiteral("data"), QStringLiteral("*not base64*")}}));
    QTest::newRow("unknown marker") << encodeFrame(paintRequest(QByteArray("\x07zz", 3)));
}

// Every row gets a fresh room, so the valid paint that follows must take seq 1. endId 7 shows the
// answer is for that request.
void TstServiceRoom::brokenFramesAreDroppedBeforeUse() {
    QFETCH(QByteArray, frame);
    QString address;
    const qint64 room = twoMemberRoom(&address);
    RoomClient a, b;
    QVERIFY(a.open(address, room, id(owner_), token(owner_)));
    QVERIFY(b.open(address, room, id(member_), token(member_)));
    a.sendRaw(frame);
    a.send(paintRequest(wholeChunk("after"), 7, 7));
    // The broken frame took no number and reached nobody; the socket goes on.
    const QJsonObject response = a.waitFor(QStringLiteral("paint.broadcast"));
    QCOMPARE(response.value("msgType").toString(), QStringLiteral("response"));
    QCOMPARE(num(data(response), "paintSeq"), 1);
    QCOMPARE(num(data(response), "endId"), 7);
    const QJsonObject relayed = b.waitFor(QStringLiteral("paint.broadcast"));
    QCOMPARE(QByteArray::fromBase64(data(relayed).value("paintContent").toString().toLatin1()),
             wholeChunk("after"));
    // Exactly one relay reached b, and the room's list holds one entry, so nothing from the broken
    // frame was relayed or stored.
    QCOMPARE(b.count(QStringLiteral("paint.broadcast")), 1);
    QCOMPARE(messageList(service_, room, owner_).size(), 1);
    QVERIFY(!a.isClosed());
}

// The 32 MiB limit applies to a payload built from first and middle chunks. Chunks past the limit
// are refused with a room.error to the sender, and a whole chunk sent afterwards is numbered
// again.
void TstServiceRoom::unfinishedPayloadIsCapped() {
    QString address;
    const qint64 room = twoMemberRoom(&address);
    RoomClient a, b;
    QVERIFY(a.open(address, room, id(owner_), token(owner_)));
    QVERIFY(b.open(address, room, id(member_), token(member_)));
    // A first chunk and middle ones of 60 KiB each: past 32 MiB the rest of the
    // payload is refused (the sender hears why), a new payload is taken again.
    const QByteArray part(60 * 1024, 'p');
    // 33554432 / 61440 = 546. Each part is 61441 bytes with its marker: 546 parts are 33546786
    // bytes, under 32 MiB, and a 547th would pass it.
    const int accepted = 32 * 1024 * 1024 / part.size();
    a.send(paintRequest(QByteArray(1, '\x01') + part));
    // Sends accepted + 4 middle chunks, 550 in all. Only the first 545 of them fit beside the
    // first chunk; the other five and the last chunk fall past the limit.
    for (int i = 1; i < accepted + 5; ++i)
        a.send(paintRequest(QByteArray(1, '\x03') + part));
    a.send(paintRequest(QByteArray(1, '\x02') + part));
    a.send(paintRequest(wholeChunk("next"), 9, 9));
    const QJsonObject error = a.waitFor(QStringLiteral("room.error"), {}, 30000);
    QVERIFY(!error.value("msg").toString().isEmpty());
    const QJsonObject next = a.waitFor(
        QStringLiteral("paint.broadcast"),
        [](const QJsonObject& e) { return num(data(e), "endId") == 9; }, 30000);
    // Seqs 1 to 546 went to the accepted parts, so "next" gets 547. b hears the same 547 relays.
    QCOMPARE(num(data(next), "paintSeq"), accepted + 1);
    QTRY_COMPARE(b.count(QStringLiteral("paint.broadcast")), accepted + 1);
}

void TstServiceRoom::roomRequestsReachMembersAsNotices() {
    QString address;
    const qint64 room = twoMemberRoom(&address);
    RoomClient a, b;
    QVERIFY(a.open(address, room, id(owner_), token(owner_)));
    QVERIFY(b.open(address, room, id(member_), token(member_)));
    // Builds a waitFor filter that matches a notice whose data has key equal to user. room.offline
    // names the user under "userId" instead of "memberId".
    const auto about = [](qint64 user, const char* key = "memberId") {
        return [user, key](const QJsonObject& e) { return num(data(e), key) == user; };
    };

    // Joining over HTTP, then opening the socket.
    QCOMPARE(num(joinRoom(service_, room, third_), "status"), 0);
    // Joining over HTTP alone is announced with tcpStatus 2 on floor 3. Opening the socket is then
    // announced with tcpStatus 1.
    const QJsonObject joined = a.waitFor(QStringLiteral("room.online"), about(id(third_)));
    QCOMPARE(num(data(joined), "layerId"), 3);
    QCOMPARE(num(data(joined), "tcpStatus"), 2);
    RoomClient c;
    QVERIFY(c.open(address, room, id(third_), token(third_)));
    QVERIFY(!b.waitFor(QStringLiteral("room.online"), [&](const QJsonObject& e) {
                  return num(data(e), "memberId") == id(third_) && num(data(e), "tcpStatus") == 1;
              }).isEmpty());
    const QJsonObject init = c.waitFor(QStringLiteral("room.initData"));
    QCOMPARE(data(init).value("members").toArray().size(), 4);  // every place, one empty
    QCOMPARE(num(data(init).value("room").toObject(), "currOwnerId"), id(owner_));

    // Control: the owner asks for floor 2, its painter agrees, the owner lets go.
    const QJsonObject applied =
        roomPost(service_, QStringLiteral("/room/%1/control/apply/2").arg(room), owner_);
    const qint64 applyId = num(data(applied), "applyId");
    const QJsonObject ask = b.waitFor(QStringLiteral("control.apply"));
    QCOMPARE(num(data(ask), "applyId"), applyId);
    QCOMPARE(num(data(ask), "layerId"), 2);
    QCOMPARE(num(data(ask).value("user").toObject(), "id"), id(owner_));
    QCOMPARE(c.count(QStringLiteral("control.apply")), 0);
    // Action 1 accepts the request, and every connected member hears control.success.
    roomPost(service_, QStringLiteral("/room/%1/control/deal/%2").arg(room).arg(applyId), member_,
             {{QStringLiteral("action"), QStringLiteral("1")}});
    for (RoomClient* m : {&a, &b, &c}) {
        const QJsonObject ok = m->waitFor(QStringLiteral("control.success"));
        QCOMPARE(num(data(ok), "layerId"), 2);
        QCOMPARE(num(data(ok).value("applyUser").toObject(), "id"), id(owner_));
        QCOMPARE(num(data(ok).value("answerUser").toObject(), "id"), id(member_));
    }
    // After the only control is released, the release notice carries an empty control list.
    roomPost(service_, QStringLiteral("/room/%1/control/release/2").arg(room), owner_);
    const QJsonObject released = c.waitFor(QStringLiteral("control.release"));
    QCOMPARE(data(released).value("controls").toArray().size(), 0);
    QCOMPARE(num(data(released).value("user").toObject(), "id"), id(owner_));

    // A refusal reaches the one who asked.
    const qint64 second =
        num(data(roomPost(service_, QStringLiteral("/room/%1/control/apply/3").arg(room), owner_)),
            "applyId");
    QVERIFY(!c.waitFor(QStringLiteral("control.apply")).isEmpty());
    // Action 2 refuses the request, and the refusal reaches a, the asking owner, with floor 3.
    roomPost(service_, QStringLiteral("/room/%1/control/deal/%2").arg(room).arg(second), third_,
             {{QStringLiteral("action"), QStringLiteral("2")}});
    QCOMPARE(num(data(a.waitFor(QStringLiteral("control.refuse"))), "layerId"), 3);

    // Time, owner, removal and leaving.
    roomPost(service_, QStringLiteral("/room/%1/extendDate").arg(room), owner_);
    QVERIFY(num(data(b.waitFor(QStringLiteral("room.extend.date"))), "extendSecond") > 0);
    // Ownership passes to member_. From here on, member_ does the owner's acts below: the kick and
    // the destroy.
    roomPost(service_, QStringLiteral("/room/%1/changeOwner").arg(room), owner_,
             {{QStringLiteral("changeTo"), QString::number(id(member_))}});
    const QJsonObject changed = c.waitFor(QStringLiteral("room.changeOwner"));
    QCOMPARE(num(data(changed), "orgOwner"), id(owner_));
    QCOMPARE(num(data(changed), "changeTo"), id(member_));
    roomPost(service_, QStringLiteral("/room/%1/kick").arg(room), member_,
             {{QStringLiteral("kickedUserId"), QString::number(id(third_))}});
    QVERIFY(!a.waitFor(QStringLiteral("room.kick"), about(id(third_))).isEmpty());
    QVERIFY(!c.waitFor(QStringLiteral("room.kick"), about(id(third_))).isEmpty());
    QTRY_VERIFY(c.isClosed());
    // The former owner leaves: b hears room.offline naming the owner under userId, and a's socket
    // closes.
    roomPost(service_, QStringLiteral("/room/%1/quit").arg(room), owner_);
    QVERIFY(!b.waitFor(QStringLiteral("room.offline"), about(id(owner_), "userId")).isEmpty());
    QTRY_VERIFY(a.isClosed());

    // Closing the room ends every socket.
    roomPost(service_, QStringLiteral("/room/%1/destroy").arg(room), member_);
    QVERIFY(!b.waitFor(QStringLiteral("room.expire")).isEmpty());
    QTRY_VERIFY(b.isClosed());
}

void TstServiceRoom::secondSocketSupersedesTheFirst() {
    QString address;
    const qint64 room = twoMemberRoom(&address);
    RoomClient first, other;
    QVERIFY(first.open(address, room, id(member_), token(member_)));
    QVERIFY(other.open(address, room, id(owner_), token(owner_)));
    RoomClient second;
    QVERIFY(second.open(address, room, id(member_), token(member_)));
    // The member's second socket makes the service tell the first one system.sockduplicate and
    // close it.
    QVERIFY(!first.waitFor(QStringLiteral("system.sockduplicate")).isEmpty());
    QTRY_VERIFY(first.isClosed());
    // The member stays online through the new socket: nobody hears it went offline.
    second.send(paintRequest(wholeChunk("still here")));
    QVERIFY(!other.waitFor(QStringLiteral("paint.broadcast")).isEmpty());
    // A paint relayed through the new socket proves the member is still seated, and the other
    // member must have heard no room.offline.
    QCOMPARE(other.count(QStringLiteral("room.offline")), 0);
}

// Uses its own service, because stopping the shared one would end the other tests. A paint relayed
// end to end before the stop shows both sockets are live; on failure, the last 400 characters of
// the log are shown.
void TstServiceRoom::stopsCleanlyWithMembersConnected() {
    ServiceProcess service;
    QString error;
    QVERIFY2(service.start(&error), qPrintable(error));
    const QJsonObject a =
        service.registerAndSignIn(QStringLiteral("13700000021"), QStringLiteral("pw"), &error);
    const QJsonObject b =
        service.registerAndSignIn(QStringLiteral("13700000022"), QStringLiteral("pw"), &error);
    QVERIFY2(!a.isEmpty() && !b.isEmpty(), qPrintable(error));
    const qint64 room = num(data(createRoom(service, a)), "roomId");
    const QString address = data(joinRoom(service, room, b)).value("serverAddress").toString();
    RoomClient ca, cb;
    QVERIFY(ca.open(address, room, id(a), token(a)));
    QVERIFY(cb.open(address, room, id(b), token(b)));
    ca.send(paintRequest(wholeChunk("last")));
    QVERIFY(!cb.waitFor(QStringLiteral("paint.broadcast")).isEmpty());
    service.stop();
    QVERIFY2(service.stoppedCleanly(), qPrintable(service.log().right(400)));
}

QTEST_GUILESS_MAIN(TstServiceRoom)
#include "tst_service_room.moc"
