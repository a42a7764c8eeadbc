// The chat relay of zov-service through its socket: the sign-in signature of
// the dictionary, the groups of the rooms, and lines that carry the sender the
// relay knows. Also the table of the socket's frame decoder.
#include "chat_client.h"
#include "room_client.h"
#include "service/chat/chat_frame.h"
#include "support/service_process.h"

#include <QJsonArray>
#include <QtTest>

using namespace chattest;
using namespace roomtest;

namespace {

// Fetches the dictionary as the given user and returns the value of its tim.signature entry, which
// is what the chat login is given. The result is empty when no such entry exists, and with several
// such entries the last one wins.
QString signatureOf(const ServiceProcess& service, const QJsonObject& user) {
    ServiceItems items;
    ServiceProcess::addCommonFields(items, user);
    const QJsonObject reply = service.get(QStringLiteral("/index.php/api/dictionary/all"), items);
    QString sig;
    for (const auto& v : reply.value(QStringLiteral("data")).toArray())
        if (v.toObject().value(QStringLiteral("key")).toString() == QLatin1String("tim.signature"))
            sig = v.toObject().value(QStringLiteral("values")).toString();
    return sig;
}

// The chat group id in a room reply's data.groupId; empty when the room request failed or carried
// none.
QString groupOf(const QJsonObject& reply) {
    return data(reply).value(QStringLiteral("groupId")).toString();
}

}  // namespace

// Uses one service, started once in initTestCase, and three signed-in users a_, b_ and c_ that
// every test function shares.
class TestChatRelay : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A failed start or sign-in here aborts the whole test case, since every function below needs
    // these users.
    void initTestCase() {
        QString error;
        QVERIFY2(service_.start(&error), qPrintable(error));
        a_ = service_.registerAndSignIn(QStringLiteral("13900000001"), QStringLiteral("pw-a"),
                                        &error);
        QVERIFY2(!a_.isEmpty(), qPrintable(error));
        b_ = service_.registerAndSignIn(QStringLiteral("13900000002"), QStringLiteral("pw-b"),
                                        &error);
        QVERIFY2(!b_.isEmpty(), qPrintable(error));
        c_ = service_.registerAndSignIn(QStringLiteral("13900000003"), QStringLiteral("pw-c"),
                                        &error);
        QVERIFY2(!c_.isEmpty(), qPrintable(error));
    }

    // Frames that cannot be read as a numbered request decode to no value at all. Frames with a
    // usable seq but a bad op or field decode to Op::Invalid, which is what lets the relay still
    // answer that seq, as groupsAndLines shows at its end.
    void decoderTable_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("op");  // -1: no answer at all
        const int invalid = int(zov::service::ChatRequest::Op::Invalid);
        QTest::newRow("login") << QByteArray(R"({"op":"login","seq":1,"userId":"42","sig":"s"})")
                               << int(zov::service::ChatRequest::Op::Login);
        QTest::newRow("send") << QByteArray(R"({"op":"send","seq":2,"groupId":"g","text":"hi"})")
                              << int(zov::service::ChatRequest::Op::Send);
        QTest::newRow("not json") << QByteArray("{") << -1;
        QTest::newRow("array") << QByteArray("[1]") << -1;
        QTest::newRow("no seq") << QByteArray(R"({"op":"join","groupId":"g"})") << -1;
        QTest::newRow("negative seq")
            << QByteArray(R"({"op":"join","seq":-1,"groupId":"g"})") << -1;
        QTest::newRow("fraction seq")
            << QByteArray(R"({"op":"join","seq":1.5,"groupId":"g"})") << -1;
        QTest::newRow("unknown op") << QByteArray(R"({"op":"kick","seq":1})") << invalid;
        QTest::newRow("user not decimal")
            << QByteArray(R"({"op":"login","seq":1,"userId":"4a","sig":"s"})") << invalid;
        QTest::newRow("user zero")
            << QByteArray(R"({"op":"login","seq":1,"userId":"0","sig":"s"})") << invalid;
        QTest::newRow("blank text")
            << QByteArray(R"({"op":"send","seq":1,"groupId":"g","text":"  \n"})") << invalid;
        QTest::newRow("text number")
            << QByteArray(R"({"op":"send","seq":1,"groupId":"g","text":5})") << invalid;
        // A 2001-character text and, in the next row, a 129-character group id are both expected
        // as Invalid rather than dropped.
        QTest::newRow("long text")
            << (QByteArray(R"({"op":"send","seq":1,"groupId":"g","text":")") +
                QByteArray(2001, 'x') + "\"}")
            << invalid;
        QTest::newRow("long group")
            << (QByteArray(R"({"op":"join","seq":1,"groupId":")") + QByteArray(129, 'g') + "\"}")
            << invalid;
        // More than 17 KiB of padding makes the frame itself too large. The decoder gives no value
        // even though seq is present.
        QTest::newRow("oversized frame")
            << (QByteArray(R"({"op":"join","seq":1,"groupId":"g","pad":")") +
                QByteArray(17 * 1024, 'p') + "\"}")
            << -1;
    }
    void decoderTable() {
        QFETCH(QByteArray, frame);
        QFETCH(int, op);
        // The decoder is called directly on the raw bytes, with no socket or service involved.
        const auto r = zov::service::decodeChatFrame(frame.constData(), size_t(frame.size()));
        QCOMPARE(r.has_value(), op >= 0);
        if (r)
            QCOMPARE(int(r->op), op);
    }

    // Only the dictionary's signature of the user signs that user in.
    void signature_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<int>("code");
        QTest::newRow("own") << "own" << 0;
        QTest::newRow("another user's") << "other" << 70003;
        QTest::newRow("tampered") << "tampered" << 70003;
        QTest::newRow("expired") << "expired" << 70003;
        QTest::newRow("seeded text") << "garbage" << 70003;
    }
    void signature() {
        QFETCH(QString, which);
        QFETCH(int, code);
        // The own signature is fetched fresh for each row, and every other case is derived from it
        // or replaces it.
        const QString own = signatureOf(service_, a_);
        QVERIFY(!own.isEmpty());
        QString sig = own;
        if (which == QLatin1String("other")) {
            sig = signatureOf(service_, b_);
        } else if (which == QLatin1String("tampered")) {
            // Flipping the last character between '0' and '1' guarantees a change whatever that
            // character was.
            sig[sig.size() - 1] =
                sig.endsWith(QLatin1Char('0')) ? QLatin1Char('1') : QLatin1Char('0');
        } else if (which == QLatin1String("expired")) {
            // The expiry moved into the past with the old hash: refused either way.
            sig = QStringLiteral("1") + sig.mid(sig.indexOf(QLatin1Char('.')));
        } else if (which == QLatin1String("garbage")) {
            sig = QStringLiteral("sig");
        }
        ChatClient client;
        QVERIFY(client.open(service_.baseUrl()));
        QCOMPARE(client.login(ServiceProcess::idOf(a_), sig), code);
        // Refused: still nobody, so nothing can be joined.
        if (code != 0) {
            const QString group = groupOf(createRoom(service_, a_));
            QCOMPARE(client.join(group), 6014);
        }
    }

    // Groups: only a member of the open room joins; lines go to the others in
    // the room's group with the relay's sender, never what the frame claims.
    void groupsAndLines() {
        // a_ creates a room and b_ joins it over HTTP, which is what later lets b's socket join
        // the group. c_'s own room supplies a group that a may not enter.
        const QJsonObject created = createRoom(service_, a_);
        const qint64 room = num(data(created), "roomId");
        const QString group = groupOf(created);
        QVERIFY(!group.isEmpty());
        QCOMPARE(num(joinRoom(service_, room, b_), "status"), 0);
        const QString otherGroup = groupOf(createRoom(service_, c_));

        ChatClient a, b, c;
        QVERIFY(a.open(service_.baseUrl()) && b.open(service_.baseUrl()) &&
                c.open(service_.baseUrl()));
        // Joining before any login answers 6014. After login a repeated join answers 10013, a
        // group of a room the user is not in answers 10010, and sending to a group the socket has
        // not joined answers 10007.
        QCOMPARE(a.join(group), 6014);  // not signed in yet
        QCOMPARE(a.login(ServiceProcess::idOf(a_), signatureOf(service_, a_)), 0);
        QCOMPARE(b.login(ServiceProcess::idOf(b_), signatureOf(service_, b_)), 0);
        QCOMPARE(c.login(ServiceProcess::idOf(c_), signatureOf(service_, c_)), 0);
        QCOMPARE(a.join(group), 0);
        QCOMPARE(a.join(group), 10013);
        QCOMPARE(b.join(group), 0);
        QCOMPARE(c.join(group), 10010);       // not a member of that room
        QCOMPARE(a.join(otherGroup), 10010);  // nor of c's
        QCOMPARE(c.join(otherGroup), 0);
        QCOMPARE(c.send(group, QStringLiteral("x")), 10007);

        // Sender fields that the frame itself claims, naming c_ with a different nick. The relay
        // must replace them with a_'s id and a_'s nick, as the checks below compare.
        const QJsonObject claims{
            {QStringLiteral("message_sender"), QString::number(ServiceProcess::idOf(c_))},
            {QStringLiteral("message_sender_profile"),
             QJsonObject{{QStringLiteral("user_profile_nick_name"), QStringLiteral("管理员")}}}};
        QCOMPARE(a.send(group, QStringLiteral("<b>你好</b>"), claims), 0);
        // b is in the group and is not the sender, so b is the socket that must receive the line.
        QVERIFY(QTest::qWaitFor([&] { return !b.messages.isEmpty(); }, 5000));
        const QJsonObject m = b.messages.first();
        QCOMPARE(m.value(QStringLiteral("message_conv_type")).toInt(), 2);
        QCOMPARE(m.value(QStringLiteral("message_conv_id")).toString(), group);
        QCOMPARE(m.value(QStringLiteral("message_sender")).toString(),
                 QString::number(ServiceProcess::idOf(a_)));
        QCOMPARE(m.value(QStringLiteral("message_sender_profile"))
                     .toObject()
                     .value(QStringLiteral("user_profile_nick_name"))
                     .toString(),
                 a_.value(QStringLiteral("nick")).toString());
        const QJsonObject elem =
            m.value(QStringLiteral("message_elem_array")).toArray().first().toObject();
        QCOMPARE(elem.value(QStringLiteral("elem_type")).toInt(), 0);
        QCOMPARE(elem.value(QStringLiteral("text_elem_content")).toString(),
                 QStringLiteral("<b>你好</b>"));
        // Not back to the sender, nor to another room's group.
        QCOMPARE(c.send(otherGroup, QStringLiteral("elsewhere")), 0);
        // A fixed wait is used because the check is for lines that must not arrive. a still has
        // none, and b holds only the first line.
        QTest::qWait(300);
        QCOMPARE(a.messages.size(), 0);
        QCOMPARE(b.messages.size(), 1);

        // After leaving the group nothing more arrives, and nothing can be sent.
        QCOMPARE(b.quit(group), 0);
        QCOMPARE(b.send(group, QStringLiteral("gone")), 10007);
        QCOMPARE(a.send(group, QStringLiteral("again")), 0);
        QTest::qWait(300);
        QCOMPARE(b.messages.size(), 1);

        // A member removed from the room speaks no more in its group.
        QCOMPARE(b.join(group), 0);
        // a_, the owner, kicks b_ over HTTP. The relay then refuses b's sends and a rejoin, even
        // though b had joined the group just before.
        QCOMPARE(num(roomPost(service_, QStringLiteral("/room/%1/kick").arg(room), a_,
                              {{QStringLiteral("kickedUserId"),
                                QString::number(ServiceProcess::idOf(b_))}}),
                     "status"),
                 0);
        QCOMPARE(b.send(group, QStringLiteral("after the kick")), 10007);
        QCOMPARE(b.join(group), 10010);
        QTest::qWait(200);
        QCOMPARE(a.messages.size(), 0);

        // A request with a number but broken fields is answered, not dropped.
        a.sendRaw(QStringLiteral(R"({"op":"send","seq":99,"groupId":"g","text":""})"));
        // The frame has seq 99 but empty text, so waitCode finds an answer carrying a code rather
        // than timing out with -1.
        QCOMPARE(a.waitCode(99), 6017);
    }

private:
    ServiceProcess service_;
    QJsonObject a_, b_, c_;
};

QTEST_GUILESS_MAIN(TestChatRelay)
#include "tst_chat_relay.moc"
