/*
 * Runs the service as a separate process, kills it hard at random moments, restarts it and checks
 * what survived. The first test keeps draft writes in flight and compares the acknowledged uuids
 * with the drafts listed afterwards. The second keeps two RoomClient members painting, records
 * every chunk either heard, and checks the room history as expandHistory rebuilds it from
 * messageList. Each test draws its kill delays from a seed taken from the global generator and
 * logs it; the draft test also puts it in its failure message.
 */
#include "history_expand.h"
#include "room_client.h"
#include "support/service_process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

// The service killed with SIGKILL while it answers writes, then started again
// on the same data folder: every record whose reply reached the client is there.
class TstServiceCrash : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedWhileWritingLosesNothingAcknowledged();
    void killedWhileMembersPaintKeepsEveryRelayedChunkOnce();
};

void TstServiceCrash::killedWhileWritingLosesNothingAcknowledged() {
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    qInfo("random seed %u", seed);

    // The same ServiceProcess object is started in every round, so each restart reuses its data
    // folder.
    ServiceProcess service;
    QString error;
    QVERIFY2(service.start(&error), qPrintable(error));
    const QJsonObject user =
        service.registerAndSignIn(QStringLiteral("13900000001"), QStringLiteral("pw"), &error);
    QVERIFY2(!user.isEmpty(), qPrintable(error));
    const QString userId = QString::number(ServiceProcess::idOf(user));

    // Holds only the uuids whose reply had no network error and status 1. sent keeps counting
    // across rounds, so uuids such as "r2-37" never repeat.
    QSet<QString> acknowledged;
    int sent = 0;
    for (int round = 0; round < 4; ++round) {
        if (round > 0)
            QVERIFY2(service.start(&error), qPrintable(error));
        QNetworkAccessManager manager;
        int inFlight = 0;
        bool killed = false;
        // Declared as std::function so the finished handler can call it again. Each answered
        // request starts one more, which keeps eight requests in flight until the kill. The
        // reference captures stay valid because each round waits for inFlight to reach 0.
        std::function<void()> sendOne = [&] {
            const QString uuid = QStringLiteral("r%1-%2").arg(round).arg(sent++);
            ServiceItems items{{QStringLiteral("userId"), userId},
                               {QStringLiteral("uuid"), uuid},
                               {QStringLiteral("name"), QStringLiteral("草稿 ") + uuid},
                               {QStringLiteral("fileUrl"), QStringLiteral("draft/") + uuid},
                               {QStringLiteral("coverUrl"), QString()},
                               {QStringLiteral("coverWidth"), QStringLiteral("1")},
                               {QStringLiteral("coverHeight"), QStringLiteral("1")}};
            ServiceProcess::addCommonFields(items, user);
            // The form body is built by hand with every key and value percent-encoded, so the
            // non-ASCII draft name reaches the service as UTF-8 escapes.
            QByteArray body;
            for (const auto& [k, v] : items)
                body += (body.isEmpty() ? "" : "&") + QUrl::toPercentEncoding(k) + '=' +
                        QUrl::toPercentEncoding(v);
            QNetworkRequest req(QUrl(service.apiBase() + QStringLiteral("/api/draft/syncDraft")));
            req.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
            QNetworkReply* reply = manager.post(req, body);
            ++inFlight;
            // reply and uuid are captured by value so each handler knows its own request. Replies
            // cut off by the kill still decrement inFlight but are never acknowledged.
            QObject::connect(reply, &QNetworkReply::finished, [&, reply, uuid] {
                --inFlight;
                const QJsonObject o = QJsonDocument::fromJson(reply->readAll()).object();
                if (reply->error() == QNetworkReply::NoError &&
                    o.value(QStringLiteral("status")).toInt() == 1)
                    acknowledged.insert(uuid);
                reply->deleteLater();
                // Once killed is set, no new request is started, so inFlight can drain to zero.
                if (!killed)
                    sendOne();
            });
        };
        for (int i = 0; i < 8; ++i)
            sendOne();
        // 100 plus bounded(400), so each round runs for 100 to 499 ms before the kill.
        const int delay = 100 + random.bounded(400);
        QTest::qWait(delay);
        killed = true;
        service.killHard();
        // Waits up to 10 s until every outstanding reply has finished, which after the kill means
        // failed. Only then may the manager and the captured locals go out of scope.
        QTRY_COMPARE_WITH_TIMEOUT(inFlight, 0, 10000);
    }
    // More than 20 acknowledged writes across the four rounds, otherwise the check below would
    // show little.
    QVERIFY2(acknowledged.size() > 20, "too few writes were answered to show anything");

    // Restarts after the last kill and reuses the token from the first sign-in without signing in
    // again.
    QVERIFY2(service.start(&error), qPrintable(error));
    // The session survived the kills too: the same token still signs the user in.
    ServiceItems items{{QStringLiteral("userId"), userId}};
    ServiceProcess::addCommonFields(items, user);
    const QJsonObject reply = service.get(QStringLiteral("/index.php/api/draft/getDraft"), items);
    QVERIFY2(reply.value(QStringLiteral("status")).toInt() == 1,
             QJsonDocument(reply).toJson().constData());
    QSet<QString> stored;
    for (const auto& d : reply.value(QStringLiteral("data")).toArray())
        stored.insert(d.toObject().value(QStringLiteral("uuid")).toString());
    // Only acknowledged uuids may not go missing. Stored drafts whose reply was lost to the kill
    // are allowed.
    const QSet<QString> lost = acknowledged - stored;
    QVERIFY2(lost.isEmpty(),
             qPrintable(QStringLiteral("lost %1 of %2 acknowledged drafts (seed %3)")
                            .arg(lost.size())
                            .arg(acknowledged.size())
                            .arg(seed)));
    qInfo("%d sent, %d acknowledged, %d stored", sent, int(acknowledged.size()),
          int(stored.size()));
}

// Two members paint as fast as the relay answers while the service is killed
// with SIGKILL; after a restart every chunk a member heard of (its own answered,
// the other's relayed) is in the room's history once, under the number it was
// heard with, and each member's chunks keep their sending order. The room packs
// its paint into history files every few chunks, so kills also land while a
// file is written: the history is read through the files as a late joiner
// reads it.
void TstServiceCrash::killedWhileMembersPaintKeepsEveryRelayedChunkOnce() {
    using namespace roomtest;
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    qInfo("random seed %u", seed);

    ServiceProcess service;
    QString error;
    // Passed on every start, including restarts, so archiving stays frequent and kills can land
    // while a history file is being written.
    const QStringList archiveOften{QStringLiteral("--history-archive"), QStringLiteral("16")};
    QVERIFY2(service.start(&error, archiveOften), qPrintable(error));
    const QJsonObject a =
        service.registerAndSignIn(QStringLiteral("13900000011"), QStringLiteral("pw"), &error);
    const QJsonObject b =
        service.registerAndSignIn(QStringLiteral("13900000012"), QStringLiteral("pw"), &error);
    QVERIFY2(!a.isEmpty() && !b.isEmpty(), qPrintable(error));
    // a creates the room and b joins it. The returned serverAddress is only checked for being
    // non-empty: the clients connect to the port of baseUrl, which is re-read after each start.
    const qint64 room = num(data(createRoom(service, a)), "roomId");
    const QString address =
        data(joinRoom(service, room, b)).value(QStringLiteral("serverAddress")).toString();
    QVERIFY(room > 0 && !address.isEmpty());

    // seq -> (sender, chunk) as heard by either member.
    QMap<qint64, QPair<qint64, QByteArray>> heard;
    // These counters live outside the round loop, so each member's chunk numbers keep rising
    // across restarts. The final order check relies on this.
    int counter[2] = {0, 0};
    for (int round = 0; round < 3; ++round) {
        if (round > 0)
            QVERIFY2(service.start(&error, archiveOften), qPrintable(error));
        const QString addr = QStringLiteral("127.0.0.1:%1").arg(QUrl(service.baseUrl()).port());
        RoomClient ca, cb;
        QVERIFY(ca.open(addr, room, ServiceProcess::idOf(a), ServiceProcess::tokenOf(a)));
        QVERIFY(cb.open(addr, room, ServiceProcess::idOf(b), ServiceProcess::tokenOf(b)));
        RoomClient* clients[2] = {&ca, &cb};
        const qint64 ids[2] = {ServiceProcess::idOf(a), ServiceProcess::idOf(b)};
        // Cleared each round. It is keyed by the number sent as startId, so a response's startId
        // finds the chunk it answers.
        QHash<int, QByteArray> sentBy[2];  // startId -> chunk
        // Numbers the chunk "A<n>" or "B<n>" from the member's counter, wraps it with wholeChunk,
        // and sends it with n as both numbers of paintRequest.
        const auto sendNext = [&](int who) {
            const int n = ++counter[who];
            const QByteArray chunk =
                wholeChunk(QByteArray(who ? "B" : "A") + QByteArray::number(n));
            sentBy[who].insert(n, chunk);
            clients[who]->send(paintRequest(chunk, n, n));
        };
        // Four requests per member to start with. Each later response sends one more, so each
        // member keeps four outstanding.
        for (int w = 0; w < 2; ++w)
            for (int i = 0; i < 4; ++i)
                sendNext(w);
        QElapsedTimer t;
        t.start();
        const int runFor = 150 + random.bounded(350);
        int taken[2] = {0, 0};
        // Polls every 5 ms for 150 to 499 ms. taken[w] indexes the client's received list, so each
        // event is handled once.
        while (t.elapsed() < runFor) {
            QTest::qWait(5);
            for (int w = 0; w < 2; ++w) {
                const auto& rec = clients[w]->received;
                for (; taken[w] < rec.size(); ++taken[w]) {
                    const QJsonObject& e = rec.at(taken[w]);
                    if (e.value(QStringLiteral("action")).toString() != "paint.broadcast")
                        continue;
                    const QJsonObject d = data(e);
                    const qint64 seq = num(d, "paintSeq");
                    // A response answers the member's own paint: it is recorded under that
                    // member's id with the chunk from sentBy, and the next paint is sent. Any
                    // other paint.broadcast was relayed from the other member and carries its
                    // senderId and base64 content.
                    if (e.value(QStringLiteral("msgType")).toString() == "response") {
                        heard[seq] = {ids[w], sentBy[w].value(int(num(d, "startId")))};
                        sendNext(w);
                    } else {
                        heard[seq] = {
                            num(d, "senderId"),
                            QByteArray::fromBase64(
                                d.value(QStringLiteral("paintContent")).toString().toLatin1())};
                    }
                }
            }
        }
        // The kill happens while both clients are still connected; they are destroyed when the
        // round ends.
        service.killHard();
    }
    QVERIFY2(heard.size() > 20, "too few chunks were relayed to show anything");

    QVERIFY2(service.start(&error, archiveOften), qPrintable(error));
    // Reads the history as a late joiner does. Entries of any type other than 2 count as history
    // files, and at least one must exist.
    const QJsonArray listed = messageList(service, room, a);
    const QList<HistoryEntry> list = expandHistory(listed, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The history may hold chunks that neither member heard, but never fewer than were heard.
    QVERIFY(list.size() >= heard.size());
    int files = 0;
    for (const auto& m : listed)
        files += m.toObject().value(QStringLiteral("type")).toInt() != 2;
    QVERIFY2(files > 0, "no history file was written");
    QHash<qint64, int> lastOf;
    // Numbers must run 1, 2, 3… with no gap. Each heard number must have the same sender and
    // bytes. Each sender's chunk numbers must rise strictly, so a repeat or reorder fails; lastOf
    // defaults to 0.
    for (int i = 0; i < list.size(); ++i) {
        QCOMPARE(list[i].seq, qint64(i + 1));  // one entry per number, none missing
        const QByteArray chunk = list[i].chunk;
        const qint64 sender = list[i].userId;
        if (heard.contains(i + 1)) {
            QCOMPARE(sender, heard.value(i + 1).first);
            QCOMPARE(chunk, heard.value(i + 1).second);
        }
        // The chunk's number, read past its first two bytes.
        const int n = chunk.mid(2).toInt();
        QVERIFY2(n > lastOf.value(sender), "a member's chunks out of order or twice");
        lastOf[sender] = n;
    }
    qInfo("%d chunks stored (%d history files), %d heard by members", int(list.size()), files,
          int(heard.size()));
}

QTEST_GUILESS_MAIN(TstServiceCrash)
#include "tst_service_crash.moc"
