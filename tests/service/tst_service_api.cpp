/*
 * Runs the zov-service program as a separate process through ServiceProcess and checks its HTTP
 * API from outside. Most cases share one service, started in initTestCase with two signed-in users
 * A and B. everyRequest walks a table of requests in order, and later rows depend on earlier ones
 * through saved_, whose values such as {room} and {draft} fill() substitutes into paths and items.
 * Tests that need a fresh data folder, extra command-line options or a stop and restart start
 * their own ServiceProcess instead. cleanupTestCase finally searches the shared service's log for
 * secrets sent by all of the above.
 */
#include "seed_fixture.h"
#include "support/service_process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QtTest>

// Every request of the app API and the room server against the real program:
// status conventions, reply fields callers read, who may do what.
class TstServiceApi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void everyRequest_data();
    void everyRequest();
    void callerChecks_data();
    void callerChecks();
    void expiredToken();
    void accountRules();
    void formTextRoundTrips_data();
    void formTextRoundTrips();
    void capsRefused();
    void badSeedRefusedAndNothingLost();
    void servesHttpsWithCertificate();
    void membershipIsGrantedFromTheCommandLine();
    void updateRecordOnlyWhenNewer_data();
    void updateRecordOnlyWhenNewer();
    void topicPages();
    void activityPages();
    void passwordHashesAndOlderRecords();
    void guessingLimits();

private:
    // Fills placeholders, adds the common fields of user "A", user "B" or an empty record, and
    // sends as GET or POST; http receives the HTTP status when given.
    QJsonObject send(const QString& who, const QString& method, const QString& path,
                     ServiceItems items, int* http = nullptr);
    QString fill(QString text) const;
    // Reads a dotted path out of a reply, stepping into the first element wherever an array is met
    // along the way.
    static QJsonValue at(const QJsonObject& o, const QString& dotted);

    ServiceProcess service_;
    // Signed-in records of the two shared users. Their ids are also saved as {A} and {B} for the
    // request table.
    QJsonObject userA_, userB_;
    QMap<QString, QString> saved_;  // values captured from earlier replies: {room}, {apply}, ...
};

void TstServiceApi::initTestCase() {
    // The seed is written before start so the service reads it at startup. The listing rows of
    // everyRequest read the first element of its factions, topics and albums.
    QVERIFY(writeTestSeed(service_.dataDir()));
    QString error;
    QVERIFY2(service_.start(&error), qPrintable(error));
    // A's password contains a space and a plus sign, so registration exercises form encoding.
    // accountRules later checks that its md5 text is absent from the database file.
    userA_ = service_.registerAndSignIn(QStringLiteral("13800000001"), QStringLiteral("密码 a+b"),
                                        &error);
    QVERIFY2(!userA_.isEmpty(), qPrintable(error));
    userB_ =
        service_.registerAndSignIn(QStringLiteral("13800000002"), QStringLiteral("pw2"), &error);
    QVERIFY2(!userB_.isEmpty(), qPrintable(error));
    // Saved under {A} and {B} so table rows can name the ids before they are known.
    saved_[QStringLiteral("{A}")] = QString::number(ServiceProcess::idOf(userA_));
    saved_[QStringLiteral("{B}")] = QString::number(ServiceProcess::idOf(userB_));
}

void TstServiceApi::cleanupTestCase() {
    // Nothing a request carried as a secret may appear in the log.
    const QString log = service_.log();
    // Both tokens were sent with many requests above, so finding either one in the log fails the
    // run.
    QVERIFY(!log.contains(ServiceProcess::tokenOf(userA_)));
    QVERIFY(!log.contains(ServiceProcess::tokenOf(userB_)));
    QVERIFY(!log.contains(QStringLiteral("AccessKeySecret")));
    // These are plain substring checks, so even a log line that merely names the password field or
    // a token= parameter fails the test.
    QVERIFY(!log.contains(QStringLiteral("password")));
    QVERIFY(!log.contains(QStringLiteral("token=")));
}

QString TstServiceApi::fill(QString text) const {
    // Replaces every saved key wherever it occurs, in the map's key order. A placeholder with no
    // saved value yet, such as {room} before the create row, stays as written.
    for (auto it = saved_.begin(); it != saved_.end(); ++it)
        text.replace(it.key(), it.value());
    return text;
}

QJsonValue TstServiceApi::at(const QJsonObject& o, const QString& dotted) {
    // For "data.idea.id" on {data:{idea:[{id:5}]}} the walk takes data, then idea, finds an array
    // before id, steps into element 0 and yields 5. An empty array, a missing key or a non-object
    // on the way gives Undefined. An array reached by the last part is returned as it is, which is
    // why a field like "data" passes when data is a list.
    QJsonValue v = o;
    for (const QString& part : dotted.split(QLatin1Char('.'))) {
        if (v.isArray()) {
            const QJsonArray a = v.toArray();
            if (a.isEmpty())
                return QJsonValue(QJsonValue::Undefined);
            v = a.first();
        }
        v = v.toObject().value(part);
    }
    return v;
}

QJsonObject TstServiceApi::send(const QString& who, const QString& method, const QString& path,
                                ServiceItems items, int* http) {
    // Placeholders are filled in item values and in the path, but never in item names.
    for (auto& item : items)
        item.second = fill(item.second);
    // "A" and "B" pick the record whose common fields are added. Any other who, such as "-", adds
    // them from an empty record.
    ServiceProcess::addCommonFields(items, who == QLatin1String("A")   ? userA_
                                           : who == QLatin1String("B") ? userB_
                                                                       : QJsonObject());
    return method == QLatin1String("GET") ? service_.get(fill(path), items, http)
                                          : service_.post(fill(path), items, http);
}

using Items = ServiceItems;

// Rows run in this order against the shared service and build on one another. The draft made by
// syncDraft is read, refused to B, survives B's delete and is then deleted by A. The room A
// creates is joined, controlled, handed to B, emptied and destroyed.
void TstServiceApi::everyRequest_data() {
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<Items>("items");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>(
        "fields");  // reply fields the callers read (dotted; arrays: first element)
    QTest::addColumn<QString>("save");  // "{name}=field": keep a reply value for later rows

    // App API paths live under this prefix and answer status 1 on success. The room server rows
    // further down use paths without it.
    const QString api = QStringLiteral("/index.php/api");
    // Returns the QTestData& so each row's columns can be streamed straight onto it.
    const auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };
    // clang-format off
    row("dictionary signed out") << "-" << "GET" << api + "/dictionary/all" << Items{{"userId", "0"}} << 1
        << QStringList{"data.key", "data.values"} << "";
    row("dictionary") << "A" << "GET" << api + "/dictionary/all" << Items{{"userId", "{A}"}} << 1 << QStringList{"data.key"} << "";
    row("smsCode") << "-" << "POST" << api + "/login/smsCode" << Items{{"phone", "13800000009"}, {"zone", "86"}} << 1 << QStringList{} << "";
    // A malformed phone is refused with 400. Refusal rows throughout the table list msg as the
    // field the client reads.
    row("smsCode bad phone") << "-" << "POST" << api + "/login/smsCode" << Items{{"phone", "12ab"}, {"zone", "86"}} << 400 << QStringList{"msg"} << "";
    row("register wrong code") << "-" << "POST" << api + "/login/checkCodeAndRegistWithPwd"
        << Items{{"zone", "86"}, {"phone", "13800000009"}, {"code", "000000x"}, {"password", "e14fcd72fc01736928c70c08a0328de5"}} << 401 << QStringList{"msg"} << "";
    row("reset wrong code") << "-" << "POST" << api + "/login/resetPassword"
        << Items{{"zone", "86"}, {"phone", "13800000001"}, {"code", "1"}, {"password", "e14fcd72fc01736928c70c08a0328de5"}} << 401 << QStringList{"msg"} << "";
    // A's password is another text, so this md5-form password is refused with 401.
    row("password login wrong") << "-" << "POST" << api + "/user/phoneLogin"
        << Items{{"phone", "13800000001"}, {"password", "e14fcd72fc01736928c70c08a0328de5"}, {"appVer", "1.0"}, {"device", "pc"}, {"channel", "main"}} << 401 << QStringList{"msg"} << "";
    row("getPerson") << "A" << "POST" << api + "/user/getPerson" << Items{{"userId", "{A}"}, {"visitorId", "{A}"}, {"needLoginType", "1"}} << 1
        << QStringList{"id", "nick", "avatar", "vipId", "vipLevel", "level"} << "";
    row("getUserBalance") << "A" << "GET" << api + "/wallet/getUserBalance" << Items{{"userId", "{A}"}} << 1 << QStringList{"wallet.isPhoneSeted"} << "";
    row("getFactions") << "A" << "POST" << api + "/publish/getFactions" << Items{} << 1 << QStringList{"data.id", "data.name", "data.description"} << "";
    row("getRecommendTypes") << "A" << "POST" << api + "/work/getRecommendTypes" << Items{} << 1 << QStringList{"types.id", "types.name", "types.difficultStart"} << "";
    row("idea list") << "A" << "POST" << api + "/idea/getList" << Items{{"userId", "{A}"}, {"orderType", "1"}, {"keyword", ""}} << 1
        << QStringList{"data.idea.id", "data.idea.coverUrl", "data.idea.name", "data.idea.memberCount", "pageIndex"} << "";
    row("album list") << "A" << "POST" << api + "/album/getList" << Items{{"userId", "{A}"}} << 1 << QStringList{"data.id", "data.albumName", "data.picUrl"} << "";
    row("topic search") << "A" << "POST" << api + "/faction/search" << Items{{"userId", "{A}"}, {"keyword", "猫"}, {"pageNo", "1"}, {"pageIndex", "-1"}} << 1
        << QStringList{"data.id", "data.coverUrl", "data.name", "data.memberCount", "pageIndex"} << "";
    row("crash log") << "-" << "POST" << api + "/log/uploadCrashLog" << Items{{"userId", "0"}, {"path", "pc/dmps/2026/01/01/x.dmp"}, {"content", "report"}, {"traceMd5", "abc"}} << 1 << QStringList{} << "";
    // The save spec keeps the new draft's id as {draft} for the getLog and delDraft rows below.
    row("syncDraft") << "A" << "POST" << api + "/draft/syncDraft"
        << Items{{"userId", "{A}"}, {"uuid", "u-1"}, {"name", "草稿"}, {"fileUrl", "draft/2026/01/01/a.zov"}, {"coverUrl", "draft/2026/01/01/a.jpg"}, {"coverWidth", "320"}, {"coverHeight", "200"}} << 1 << QStringList{} << "{draft}=draftId";
    row("getDraft") << "A" << "GET" << api + "/draft/getDraft" << Items{{"userId", "{A}"}} << 1 << QStringList{"data.id", "data.uuid", "data.name", "data.coverUrl", "data.updateTime"} << "";
    row("getLog") << "A" << "GET" << api + "/draft/getLog" << Items{{"userId", "{A}"}, {"draftId", "{draft}"}} << 1 << QStringList{"data.id", "data.createTime", "data.fileUrl", "data.coverUrl"} << "";
    // B asking for A's draft log gets 404, the same answer as a draft that no longer exists two
    // rows further on.
    row("getLog of another's draft") << "B" << "GET" << api + "/draft/getLog" << Items{{"userId", "{B}"}, {"draftId", "{draft}"}} << 404 << QStringList{"msg"} << "";
    // B's delete answers 1 yet must leave A's draft in place. The next row proves this by reading
    // the log as A.
    row("delDraft of another's draft keeps it") << "B" << "POST" << api + "/draft/delDraft" << Items{{"userId", "{B}"}, {"draftId[]", "{draft}"}} << 1 << QStringList{} << "";
    row("getLog after another's delete") << "A" << "GET" << api + "/draft/getLog" << Items{{"userId", "{A}"}, {"draftId", "{draft}"}} << 1 << QStringList{"data.id"} << "";
    // An id that does not exist next to a real one is accepted, and the real draft is deleted.
    row("delDraft repeated items") << "A" << "POST" << api + "/draft/delDraft" << Items{{"userId", "{A}"}, {"draftId[]", "99999"}, {"draftId[]", "{draft}"}} << 1 << QStringList{} << "";
    row("getLog of deleted draft") << "A" << "GET" << api + "/draft/getLog" << Items{{"userId", "{A}"}, {"draftId", "{draft}"}} << 404 << QStringList{"msg"} << "";
    // A draft id that is not a plain number, here with a semicolon, refuses the whole request with
    // 400.
    row("delDraft non-number") << "A" << "POST" << api + "/draft/delDraft" << Items{{"userId", "{A}"}, {"draftId[]", "1;2"}} << 400 << QStringList{"msg"} << "";
    // The row only needs the three credential fields present; cleanupTestCase checks that the text
    // AccessKeySecret never reaches the log.
    row("sts") << "A" << "GET" << api + "/sts/getAccessId" << Items{{"userId", "{A}"}, {"useCache", "0"}} << 1 << QStringList{"AccessKeyId", "AccessKeySecret", "SecurityToken"} << "";
    row("checkUpdate") << "-" << "GET" << api + "/update/checkUpdate" << Items{} << 1
        << QStringList{"update_ver_code", "update_ver_name", "update_content", "update_url", "update_force", "update_show_ignore"} << "";
    // factionId[] is repeated to send two ids, 1 and 101, and both exist in the seed, as a faction
    // and as a topic.
    row("publishImage") << "A" << "POST" << api + "/publish/publishImage"
        << Items{{"userId", "{A}"}, {"title", "作品"}, {"imgPath", "work/2026/01/01/c.jpg"}, {"width", "800"}, {"height", "600"}, {"filePath", "work/2026/01/01/d.zip"},
                 {"totalLineCount", "3"}, {"videoPath", ""}, {"animFrameCount", "0"}, {"paintVer", "4"}, {"status", "1"}, {"hasPic", "1"}, {"activeId", "-1"},
                 {"recommendStyle", "0"}, {"recommendType", "-1"}, {"coverWidth", "800"}, {"coverHeight", "600"}, {"factionId[]", "1"}, {"factionId[]", "101"},
                 {"targetType", "0"}, {"ideaId", "-1"}, {"device", "windows 800x600"}} << 1 << QStringList{"workId"} << "";
    // Missing size, image path and the other fields make the publish request 400.
    row("publishImage without size") << "A" << "POST" << api + "/publish/publishImage" << Items{{"userId", "{A}"}, {"title", "x"}, {"filePath", "f"}} << 400 << QStringList{"msg"} << "";
    row("feedback") << "A" << "POST" << api + "/faq/feedback" << Items{{"userId", "{A}"}, {"type", "1"}, {"img", ""}, {"desc", "好"}, {"phone", ""}} << 1 << QStringList{} << "";
    row("report") << "A" << "POST" << api + "/report/report" << Items{{"userId", "{A}"}, {"targetType", "1"}, {"targetValue", "2"}, {"reasonType", "3"}, {"reason", "r"}, {"urls[]", "a"}, {"urls[]", "b"}} << 1 << QStringList{} << "";

    // Room server: 0 is success.
    row("create room") << "A" << "POST" << "/room/create"
        << Items{{"name", "房间"}, {"userId", "{A}"}, {"userLimit", "3"}, {"pwd", "p+w"}, {"type", "2"}, {"allowWatch", "1"}, {"paintVersion", "4"}, {"groupId", ""}, {"desc", "公告"}}
        << 0 << QStringList{"data.serverAddress", "data.roomId", "data.groupId"} << "{room}=data.roomId";
    row("create room no limit") << "A" << "POST" << "/room/create" << Items{{"name", "x"}, {"userId", "{A}"}, {"userLimit", "0"}} << 400 << QStringList{"msg"} << "";
    row("search rooms") << "-" << "GET" << "/room/search" << Items{{"keyword", "房"}, {"pageNo", "1"}, {"pageSize", "24"}, {"type", "0"}} << 0
        << QStringList{"data.id", "data.name", "data.nick", "data.currOwnerId", "data.groupId", "data.desc", "data.type", "data.vipOnly", "data.joinedUserCount", "data.userLimit", "data.expireTime"} << "";
    // "p w" differs from "p+w" only where a plus read as a space would land. This row therefore
    // fails if either request turned the plus into a space.
    row("join wrong password") << "B" << "POST" << "/room/{room}/join" << Items{{"userId", "{B}"}, {"pwd", "p w"}, {"paintVersion", "4"}} << 401 << QStringList{"msg"} << "";
    row("join") << "B" << "POST" << "/room/{room}/join" << Items{{"userId", "{B}"}, {"pwd", "p+w"}, {"paintVersion", "4"}} << 0 << QStringList{"data.serverAddress", "data.roomId"} << "";
    // A second join by a member succeeds with status 51 and the same fields, even with an empty
    // password.
    row("join again admits with 51") << "B" << "POST" << "/room/{room}/join" << Items{{"userId", "{B}"}, {"pwd", ""}, {"paintVersion", "4"}} << 51 << QStringList{"data.serverAddress", "data.roomId"} << "";
    row("joined rooms") << "B" << "GET" << "/room/joinedRoom/list" << Items{{"userId", "{B}"}, {"pageNo", "1"}, {"pageSize", "3"}, {"status", "1"}} << 0 << QStringList{"data.id", "data.expireTime", "data.joinedUserCount"} << "";
    // Extending is for the owner only; B, a mere member, gets 403.
    row("extend by member refused") << "B" << "POST" << "/room/{room}/extendDate" << Items{{"userId", "{B}"}} << 403 << QStringList{"msg"} << "";
    row("extend") << "A" << "POST" << "/room/{room}/extendDate" << Items{{"userId", "{A}"}} << 0 << QStringList{"data"} << "";
    row("msg list") << "B" << "GET" << "/room/{room}/msg/list" << Items{{"userId", "{B}"}, {"startSeq", "0"}, {"pageSize", "0"}} << 0 << QStringList{"data"} << "";
    // Without a signed-in caller the message list answers 50, the same status callerChecks expects
    // for a missing token.
    row("msg list of a stranger") << "-" << "GET" << "/room/{room}/msg/list" << Items{{"userId", "0"}, {"startSeq", "0"}, {"pageSize", "0"}} << 50 << QStringList{"msg"} << "";
    // A applies for control 2, and the id in data.applyId is saved as {apply}. A, as owner, may
    // not deal with it, while B may.
    row("apply control") << "A" << "POST" << "/room/{room}/control/apply/2" << Items{{"userId", "{A}"}} << 0 << QStringList{} << "{apply}=data.applyId";
    row("deal control by owner refused") << "A" << "POST" << "/room/{room}/control/deal/{apply}" << Items{{"userId", "{A}"}, {"action", "1"}} << 403 << QStringList{"msg"} << "";
    row("deal control") << "B" << "POST" << "/room/{room}/control/deal/{apply}" << Items{{"userId", "{B}"}, {"action", "1"}} << 0 << QStringList{} << "";
    row("release control") << "A" << "POST" << "/room/{room}/control/release/2" << Items{{"userId", "{A}"}} << 0 << QStringList{} << "";
    // A second release of the same control finds nothing to release and answers 404.
    row("release again") << "A" << "POST" << "/room/{room}/control/release/2" << Items{{"userId", "{A}"}} << 404 << QStringList{"msg"} << "";
    row("kick by member refused") << "B" << "POST" << "/room/{room}/kick" << Items{{"userId", "{B}"}, {"kickedUserId", "{A}"}} << 403 << QStringList{"msg"} << "";
    // After ownership passes to B, A can no longer kick and B can. B then kicks A, quits and
    // destroys the room, and A's later join answers 409.
    row("change owner") << "A" << "POST" << "/room/{room}/changeOwner" << Items{{"userId", "{A}"}, {"changeTo", "{B}"}} << 0 << QStringList{} << "";
    row("old owner cannot kick") << "A" << "POST" << "/room/{room}/kick" << Items{{"userId", "{A}"}, {"kickedUserId", "{B}"}} << 403 << QStringList{"msg"} << "";
    row("kick") << "B" << "POST" << "/room/{room}/kick" << Items{{"userId", "{B}"}, {"kickedUserId", "{A}"}} << 0 << QStringList{} << "";
    row("quit") << "B" << "POST" << "/room/{room}/quit" << Items{{"userId", "{B}"}} << 0 << QStringList{} << "";
    row("destroy") << "B" << "POST" << "/room/{room}/destroy" << Items{{"userId", "{B}"}} << 0 << QStringList{} << "";
    row("join a closed room") << "A" << "POST" << "/room/{room}/join" << Items{{"userId", "{A}"}, {"pwd", "p+w"}, {"paintVersion", "4"}} << 409 << QStringList{"msg"} << "";
    // clang-format on
}

void TstServiceApi::everyRequest() {
    QFETCH(QString, who);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(Items, items);
    QFETCH(int, status);
    QFETCH(QStringList, fields);
    QFETCH(QString, save);
    // Stays 0 unless the request yields an HTTP status.
    int http = 0;
    const QJsonObject reply = send(who, method, path, items, &http);
    const QByteArray text = QJsonDocument(reply).toJson(QJsonDocument::Compact);
    // Outcomes travel in the JSON status field, never in the HTTP status, so every row, refusals
    // included, must be HTTP 200.
    QCOMPARE(http, 200);
    QVERIFY2(reply.value(QStringLiteral("status")).isDouble(), text.constData());
    QCOMPARE(reply.value(QStringLiteral("status")).toInt(), status);
    for (const QString& f : fields)
        QVERIFY2(!at(reply, f).isUndefined(), qPrintable(f + QStringLiteral(" in ") + text));
    if (!save.isEmpty()) {
        // The spec is split at its first '=': "{room}=data.roomId" gives the key {room} and the
        // path data.roomId.
        const QString key = save.section(QLatin1Char('='), 0, 0);
        const QJsonValue v = at(reply, save.section(QLatin1Char('='), 1));
        QVERIFY2(v.isDouble(), text.constData());
        // Stored as an integer text, so a JSON 5.0 becomes "5" and fits straight into paths such
        // as /room/5/join.
        saved_[key] = QString::number(static_cast<qint64>(v.toDouble()));
    }
}

// Six requests, each tried four ways. B's id with A's token expects 403. A token the sign-in did
// not return expects 50, and so does no token. A cur_user_id of B beside A's token expects 403.
void TstServiceApi::callerChecks_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("caseName");
    QTest::addColumn<int>("status");
    const QList<QPair<QString, QString>> requests{
        {"POST", "/index.php/api/user/getPerson"}, {"GET", "/index.php/api/draft/getDraft"},
        {"GET", "/index.php/api/sts/getAccessId"}, {"GET", "/index.php/api/dictionary/all"},
        {"GET", "/room/joinedRoom/list"},          {"POST", "/room/create"}};
    for (const auto& [method, path] : requests) {
        QTest::addRow("%s other user's id", qPrintable(path)) << method << path << "other" << 403;
        QTest::addRow("%s unknown token", qPrintable(path)) << method << path << "unknown" << 50;
        QTest::addRow("%s id without token", qPrintable(path)) << method << path << "none" << 50;
        QTest::addRow("%s cur_user_id not the token's", qPrintable(path))
            << method << path << "curOther" << 403;
    }
}

void TstServiceApi::callerChecks() {
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, caseName);
    QFETCH(int, status);
    const QString a = QString::number(ServiceProcess::idOf(userA_));
    const QString b = QString::number(ServiceProcess::idOf(userB_));
    // name and userLimit are sent to every path so that the /room/create rows can only fail on the
    // caller checks. The other requests just receive them as extra fields.
    ServiceItems items{{QStringLiteral("userId"), caseName == QLatin1String("other") ? b : a},
                       {QStringLiteral("name"), QStringLiteral("r")},
                       {QStringLiteral("userLimit"), QStringLiteral("2")}};
    QJsonObject user = userA_;
    if (caseName == QLatin1String("unknown")) {
        // The record's token is replaced before addCommonFields reads it, so the request carries
        // this token in place of the one sign-in returned.
        QJsonObject info{{QStringLiteral("token"), QString(64, QLatin1Char('0'))}};
        user.insert(QStringLiteral("tokeninfo"), info);
    }
    // userId stays A's, but the common fields come from an empty record.
    if (caseName == QLatin1String("none"))
        user = {};
    ServiceProcess::addCommonFields(items, user);
    // cur_user_id is overwritten only after addCommonFields has put it into the items.
    if (caseName == QLatin1String("curOther"))
        for (auto& item : items)
            if (item.first == QLatin1String("cur_user_id"))
                item.second = b;
    int http = 0;
    const QJsonObject reply = method == QLatin1String("GET") ? service_.get(path, items, &http)
                                                             : service_.post(path, items, &http);
    QCOMPARE(http, 200);
    QVERIFY(reply.value(QStringLiteral("status")).isDouble());  // a number: the client acts on 50
    QCOMPARE(reply.value(QStringLiteral("status")).toInt(), status);
    // Every refusal must also carry a non-empty msg.
    QVERIFY(!reply.value(QStringLiteral("msg")).toString().isEmpty());
}

// Uses a separate service whose tokens live one second. After 2.1 s the same token is answered 50
// by both the app API and the room server.
void TstServiceApi::expiredToken() {
    ServiceProcess shortLived;
    QString error;
    QVERIFY2(shortLived.start(&error, {QStringLiteral("--token-lifetime"), QStringLiteral("1")}),
             qPrintable(error));
    const QJsonObject user =
        shortLived.registerAndSignIn(QStringLiteral("13800000003"), QStringLiteral("pw"), &error);
    QVERIFY2(!user.isEmpty(), qPrintable(error));
    QTest::qWait(2100);  // past the one-second lifetime
    ServiceItems items{{QStringLiteral("userId"), QString::number(ServiceProcess::idOf(user))}};
    ServiceProcess::addCommonFields(items, user);
    QCOMPARE(shortLived.get(QStringLiteral("/index.php/api/draft/getDraft"), items)
                 .value(QStringLiteral("status"))
                 .toInt(),
             50);
    QCOMPARE(shortLived.get(QStringLiteral("/room/search"), items)
                 .value(QStringLiteral("status"))
                 .toInt(),
             50);
}

void TstServiceApi::accountRules() {
    // A registered phone answers 14 (with a valid code), and the code is used up.
    ServiceItems items{{QStringLiteral("phone"), QStringLiteral("13800000001")},
                       {QStringLiteral("zone"), QStringLiteral("86")}};
    // Asks for a code first; codeFor then supplies the code issued for that phone, so the
    // registration below carries a valid one.
    QCOMPARE(service_.post(QStringLiteral("/index.php/api/login/smsCode"), items)
                 .value(QStringLiteral("status"))
                 .toInt(),
             1);
    const QString code = service_.codeFor(QStringLiteral("13800000001"));
    const ServiceItems reg{
        {QStringLiteral("zone"), QStringLiteral("86")},
        {QStringLiteral("phone"), QStringLiteral("13800000001")},
        {QStringLiteral("code"), code},
        {QStringLiteral("password"), QStringLiteral("e14fcd72fc01736928c70c08a0328de5")}};
    QCOMPARE(service_.post(QStringLiteral("/index.php/api/login/checkCodeAndRegistWithPwd"), reg)
                 .value(QStringLiteral("status"))
                 .toInt(),
             14);
    QCOMPARE(service_.post(QStringLiteral("/index.php/api/login/checkCodeAndRegistWithPwd"), reg)
                 .value(QStringLiteral("status"))
                 .toInt(),
             401);

    // Code sign-in: wrong codes use up the code after a few tries.
    QCOMPARE(service_.post(QStringLiteral("/index.php/api/login/smsCode"), items)
                 .value(QStringLiteral("status"))
                 .toInt(),
             1);
    const QString code2 = service_.codeFor(QStringLiteral("13800000001"));
    // 111111 when the issued code happens to be 000000, otherwise 000000, so the wrong code always
    // differs from the real one.
    const QString wrong =
        code2 == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
    ServiceItems login{{QStringLiteral("phone"), QStringLiteral("13800000001")},
                       {QStringLiteral("code"), wrong},
                       {QStringLiteral("zone"), QStringLiteral("86")},
                       {QStringLiteral("appVer"), QStringLiteral("1.0")},
                       {QStringLiteral("device"), QStringLiteral("pc")}};
    // Five wrong tries in a row are enough. The sixth, with the correct code2 placed into the code
    // item at index 1, still answers 401.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(service_.post(QStringLiteral("/index.php/api/login/checkCodeAndLogin"), login)
                     .value(QStringLiteral("status"))
                     .toInt(),
                 401);
    login[1].second = code2;
    QCOMPARE(service_.post(QStringLiteral("/index.php/api/login/checkCodeAndLogin"), login)
                 .value(QStringLiteral("status"))
                 .toInt(),
             401);

    // With a fresh code the sign-in answers the user record with a new token.
    QCOMPARE(service_.post(QStringLiteral("/index.php/api/login/smsCode"), items)
                 .value(QStringLiteral("status"))
                 .toInt(),
             1);
    // A fresh smsCode request issues a new code, which is put into the same code item.
    login[1].second = service_.codeFor(QStringLiteral("13800000001"));
    const QJsonObject reply =
        service_.post(QStringLiteral("/index.php/api/login/checkCodeAndLogin"), login);
    QCOMPARE(reply.value(QStringLiteral("status")).toInt(), 1);
    const QJsonObject user = reply.value(QStringLiteral("user")).toObject();
    QCOMPARE(ServiceProcess::idOf(user), ServiceProcess::idOf(userA_));
    // The new sign-in must carry a token different from A's first one. Its tokeninfo.overtime must
    // parse in the yyyy-MM-dd hh:mm:ss form.
    QVERIFY(ServiceProcess::tokenOf(user) != ServiceProcess::tokenOf(userA_));
    QVERIFY(QDateTime::fromString(user.value(QStringLiteral("tokeninfo"))
                                      .toObject()
                                      .value(QStringLiteral("overtime"))
                                      .toString(),
                                  QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                .isValid());

    // The stored password is not the md5 the client sent.
    QFile db(service_.dataDir() + QStringLiteral("/service.db"));
    // Reads the whole database file as bytes, so the lowercase hex md5 must be absent from every
    // table, not only the users table.
    QVERIFY(db.open(QIODevice::ReadOnly));
    const QByteArray md5 =
        QCryptographicHash::hash(QStringLiteral("密码 a+b").toUtf8(), QCryptographicHash::Md5)
            .toHex();
    QVERIFY(!db.readAll().contains(md5));
}

void TstServiceApi::formTextRoundTrips_data() {
    // Each text holds characters that form encoding must escape or carry as multi-byte UTF-8:
    // plus, space, ampersand, equals, percent, hash, CJK and an emoji outside the BMP.
    QTest::addColumn<QString>("text");
    QTest::newRow("plus") << QStringLiteral("a+b");
    QTest::newRow("plus and space") << QStringLiteral("1 + 1 = 2");
    QTest::newRow("Chinese") << QStringLiteral("我的草稿");
    QTest::newRow("emoji and marks") << QStringLiteral("画🎨 &x=%41#");
}

void TstServiceApi::formTextRoundTrips() {
    QFETCH(QString, text);
    const QString a = QString::number(ServiceProcess::idOf(userA_));
    // The uuid is derived from the text's hash, so each row writes its own draft and can find it
    // again by uuid.
    const QString uuid = QString::number(qHash(text));
    // POST body: the draft's name.
    ServiceItems items{{QStringLiteral("userId"), a},
                       {QStringLiteral("uuid"), uuid},
                       {QStringLiteral("name"), text},
                       {QStringLiteral("fileUrl"), QStringLiteral("draft/x.zov")},
                       {QStringLiteral("coverUrl"), QString()},
                       {QStringLiteral("coverWidth"), QStringLiteral("1")},
                       {QStringLiteral("coverHeight"), QStringLiteral("1")}};
    ServiceProcess::addCommonFields(items, userA_);
    QCOMPARE(service_.post(QStringLiteral("/index.php/api/draft/syncDraft"), items)
                 .value(QStringLiteral("status"))
                 .toInt(),
             1);
    items = {{QStringLiteral("userId"), a}};
    ServiceProcess::addCommonFields(items, userA_);
    bool found = false;
    // found ends true only when the draft with this uuid came back with its name unchanged.
    for (const auto& d : service_.get(QStringLiteral("/index.php/api/draft/getDraft"), items)
                             .value(QStringLiteral("data"))
                             .toArray())
        if (d.toObject().value(QStringLiteral("uuid")).toString() == uuid)
            found = d.toObject().value(QStringLiteral("name")).toString() == text;
    QVERIFY(found);

    // Raw UTF-8 in the body, as the client's pretty-decoded form sends it.
    QByteArray raw = "userId=" + a.toUtf8() + "&uuid=raw" + uuid.toUtf8() + "&name=" +
                     text.toUtf8()
                         .replace('%', "%25")
                         .replace('&', "%26")
                         .replace('+', "%2B")
                         .replace('#', "%23")
                         .replace('=', "%3D") +
                     "&fileUrl=f&coverUrl=&coverWidth=1&coverHeight=1&cur_user_id=" + a.toUtf8() +
                     "&token=" + ServiceProcess::tokenOf(userA_).toUtf8();
    // The body escapes only %, &, +, # and =, with % done first so the escapes added after it are
    // not escaped again. "画🎨 &x=%41#" is sent as "画🎨 %26x%3D%2541%23", with the space left raw.
    // cur_user_id and token are written into the body by hand here.
    QCOMPARE(service_.postRaw(QStringLiteral("/index.php/api/draft/syncDraft"), raw)
                 .value(QStringLiteral("status"))
                 .toInt(),
             1);
    found = false;
    for (const auto& d : service_.get(QStringLiteral("/index.php/api/draft/getDraft"), items)
                             .value(QStringLiteral("data"))
                             .toArray())
        if (d.toObject().value(QStringLiteral("uuid")).toString() == QStringLiteral("raw") + uuid)
            found = d.toObject().value(QStringLiteral("name")).toString() == text;
    QVERIFY(found);

    // GET query: a room named with the text is found by it.
    items = {{QStringLiteral("name"), text},
             {QStringLiteral("userId"), a},
             {QStringLiteral("userLimit"), QStringLiteral("2")},
             {QStringLiteral("pwd"), QString()}};
    ServiceProcess::addCommonFields(items, userA_);
    QCOMPARE(service_.post(QStringLiteral("/room/create"), items)
                 .value(QStringLiteral("status"))
                 .toInt(),
             0);
    // The search is a GET, so the same text now travels in the query string. The first room found
    // must carry exactly the text as its name.
    items = {{QStringLiteral("keyword"), text},
             {QStringLiteral("pageNo"), QStringLiteral("1")},
             {QStringLiteral("pageSize"), QStringLiteral("24")},
             {QStringLiteral("type"), QStringLiteral("0")}};
    ServiceProcess::addCommonFields(items, userA_);
    const QJsonArray rooms =
        service_.get(QStringLiteral("/room/search"), items).value(QStringLiteral("data")).toArray();
    QVERIFY(!rooms.isEmpty());
    QCOMPARE(rooms.first().toObject().value(QStringLiteral("name")).toString(), text);
}

void TstServiceApi::capsRefused() {
    // A body above the cap is refused from its announced length, before it is read.
    QTcpSocket socket;
    const QUrl base(service_.baseUrl());
    socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(base.port()));
    QVERIFY(socket.waitForConnected(5000));
    // Announces 3 MiB (3 × 1048576) but sends only "desc=". The service must answer 413 from the
    // header alone, without waiting for a body that never comes.
    socket.write(
        "POST /index.php/api/faq/feedback HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 3145728\r\n\r\ndesc=");
    QByteArray answer;
    // Reads until a closing brace of the JSON answer shows up, or until nothing arrives for 5 s.
    while (!answer.contains("}") && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    QVERIFY2(answer.startsWith("HTTP/1.1 413"), answer.constData());
    QVERIFY2(answer.contains("\"msg\""), answer.constData());

    int http = 0;
    QJsonObject reply;

    QByteArray many;
    // 600 items, each urls[] percent-encoded as urls%5B%5D, make a body under 8 KB, far below the
    // size refused above. Here it is the number of items that draws the 413.
    for (int i = 0; i < 600; ++i)
        many += "urls%5B%5D=x&";
    reply = service_.postRaw(QStringLiteral("/index.php/api/report/report"), many, &http);
    QCOMPARE(http, 413);
    QVERIFY(!reply.value(QStringLiteral("msg")).toString().isEmpty());

    // %E7 is a lead byte that needs two continuation bytes but gets one, so the field is not valid
    // UTF-8 and the service answers 400.
    reply = service_.postRaw(QStringLiteral("/index.php/api/faq/feedback"), "desc=%E7%94", &http);
    QCOMPARE(http, 400);
    // An unknown path answers HTTP 404 rather than 200 with a status field.
    reply = service_.postRaw(QStringLiteral("/index.php/api/no/such"), "", &http);
    QCOMPARE(http, 404);
    // The service still answers after the refusals.
    QCOMPARE(service_.get(QStringLiteral("/index.php/api/dictionary/all"), {})
                 .value(QStringLiteral("status"))
                 .toInt(),
             1);
}

// Three processes use one data folder in turn. The first registers a user with a good seed. The
// second must refuse to start on a seed whose faction id is text, and name the faulty entry. The
// third, started after the good seed is restored, must still find the user and serve the seed's
// two factions.
void TstServiceApi::badSeedRefusedAndNothingLost() {
    QTemporaryDir dir;
    const QString data = dir.path() + QStringLiteral("/data");
    QVERIFY(writeTestSeed(data));
    ServiceProcess first(data);
    QString error;
    QVERIFY2(first.start(&error), qPrintable(error));
    const QJsonObject user =
        first.registerAndSignIn(QStringLiteral("13800000004"), QStringLiteral("pw"), &error);
    QVERIFY2(!user.isEmpty(), qPrintable(error));
    // Stopped before the seed is replaced, so the next process starts on the rewritten file.
    first.stop();

    QFile seed(data + QStringLiteral("/seed.json"));
    QVERIFY(seed.open(QIODevice::WriteOnly | QIODevice::Truncate));
    seed.write(R"({"factions": [{"id": "one", "name": "x"}]})");
    seed.close();
    ServiceProcess second(data);
    QVERIFY(!second.start(&error));
    QVERIFY2(error.contains(QStringLiteral("factions[0]")), qPrintable(error));

    QVERIFY(writeTestSeed(data));
    ServiceProcess third(data);
    QVERIFY2(third.start(&error), qPrintable(error));
    ServiceItems items{{QStringLiteral("userId"), QString::number(ServiceProcess::idOf(user))},
                       {QStringLiteral("visitorId"), QString::number(ServiceProcess::idOf(user))}};
    ServiceProcess::addCommonFields(items, user);
    // The account made by the first process is still there, so a refused start left the stored
    // data alone.
    const QJsonObject person = third.post(QStringLiteral("/index.php/api/user/getPerson"), items);
    QCOMPARE(person.value(QStringLiteral("status")).toInt(), 1);
    QCOMPARE(static_cast<qint64>(person.value(QStringLiteral("id")).toDouble()),
             ServiceProcess::idOf(user));
    QCOMPARE(third.post(QStringLiteral("/index.php/api/publish/getFactions"), {})
                 .value(QStringLiteral("data"))
                 .toArray()
                 .size(),
             2);
}

// Whoever runs the service makes an account a member (and undoes it); the
// running service answers with the new record at once.
void TstServiceApi::membershipIsGrantedFromTheCommandLine() {
    QTemporaryDir data;
    ServiceProcess service(data.path());
    QString error;
    QVERIFY2(service.start(&error), qPrintable(error));
    const QString phone = QStringLiteral("13900000077");
    const QJsonObject user = service.registerAndSignIn(phone, "pw", &error);
    QVERIFY2(!user.isEmpty(), qPrintable(error));
    // Reads vipId from getPerson as the user sees it; -1 when the reply carries none.
    const auto vipId = [&] {
        ServiceItems items{
            {QStringLiteral("userId"), QString::number(ServiceProcess::idOf(user))},
            {QStringLiteral("visitorId"), QString::number(ServiceProcess::idOf(user))}};
        ServiceProcess::addCommonFields(items, user);
        return service.post(QStringLiteral("/index.php/api/user/getPerson"), items)
            .value(QStringLiteral("vipId"))
            .toInt(-1);
    };
    // Starts a second zov-service on the same data folder with the given arguments while the first
    // keeps running. Returns its exit code, or -1 when it does not finish within 30 s.
    const auto run = [&](const QStringList& args, QString* out) {
        QProcess p;
        // Both output channels are merged, so "no account" is found whichever stream it was
        // written to.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/zov-service"),
                QStringList{QStringLiteral("--data"), data.path()} + args);
        if (!p.waitForFinished(30000))
            return -1;
        *out = QString::fromUtf8(p.readAll());
        return p.exitCode();
    };
    QCOMPARE(vipId(), 0);
    QString out;
    // Level 3 and then 0 show up in the running service's next getPerson reply, with no restart.
    QCOMPARE(run({QStringLiteral("--set-member"), phone, QStringLiteral("3")}, &out), 0);
    QCOMPARE(vipId(), 3);
    QCOMPARE(run({QStringLiteral("--set-member"), phone, QStringLiteral("0")}, &out), 0);
    QCOMPARE(vipId(), 0);
    // An unknown phone exits with 1 and says so in the output. A level that is not a number exits
    // with 2 and leaves the member level unchanged.
    QCOMPARE(
        run({QStringLiteral("--set-member"), QStringLiteral("13900000078"), QStringLiteral("1")},
            &out),
        1);
    QVERIFY2(out.contains(QStringLiteral("no account")), qPrintable(out));
    QCOMPARE(run({QStringLiteral("--set-member"), phone, QStringLiteral("x")}, &out), 2);
    QCOMPARE(vipId(), 0);
}

void TstServiceApi::servesHttpsWithCertificate() {
    QTemporaryDir dir;
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    // Makes a self-signed certificate and key for the loopback host, valid one day. Without a
    // working openssl the test is skipped rather than failed.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                   key, QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("1"),
                   QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        QSKIP("openssl cannot make a test certificate");

    ServiceProcess secure;
    QString error;
    QVERIFY2(secure.start(&error, {QStringLiteral("--cert"), cert, QStringLiteral("--key"), key}),
             qPrintable(error));
    // With --cert and --key the base URL must switch to https, and the sign-in below must succeed
    // against this listener.
    QVERIFY2(secure.baseUrl().startsWith(QStringLiteral("https://127.0.0.1:")),
             qPrintable(secure.baseUrl()));
    const QJsonObject user =
        secure.registerAndSignIn(QStringLiteral("13800000005"), QStringLiteral("pw"), &error);
    QVERIFY2(!user.isEmpty(), qPrintable(error));

    // Plain http on the TLS listener gets no answer.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"),
                         static_cast<quint16>(QUrl(secure.baseUrl()).port()));
    QVERIFY(socket.waitForConnected(5000));
    socket.write("GET /index.php/api/dictionary/all HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // The result of waitForReadyRead is ignored, so a silent listener passes as well as one
    // answering with anything but a 200.
    socket.waitForReadyRead(2000);
    QVERIFY(!socket.readAll().startsWith("HTTP/1.1 200"));
}

void TstServiceApi::updateRecordOnlyWhenNewer_data() {
    // local is the client's version_code. The seed's update record carries 121.
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("answered");
    QTest::newRow("older client gets the record") << "120"
                                                  << "121";
    QTest::newRow("same version answers its own") << "121"
                                                  << "121";
    QTest::newRow("newer client answers its own") << "130"
                                                  << "130";
}

void TstServiceApi::updateRecordOnlyWhenNewer() {
    QFETCH(QString, local);
    QFETCH(QString, answered);
    ServiceItems items;
    ServiceProcess::addCommonFields(items);
    // addCommonFields puts version_code into the items, and this loop overwrites it with the row's
    // version.
    for (auto& item : items)
        if (item.first == QLatin1String("version_code"))
            item.second = local;
    const QJsonObject reply =
        service_.get(QStringLiteral("/index.php/api/update/checkUpdate"), items);
    // A client at 120 gets the seed's record, 121. At 121 or 130 the reply echoes the client's own
    // code, which is compared as text.
    QCOMPARE(reply.value(QStringLiteral("update_ver_code")).toString(),
             answered);  // text, as the client reads it
    // Only the record itself names an installer to download.
    QCOMPARE(reply.value(QStringLiteral("update_url")).toString().isEmpty(),
             local != QLatin1String("120"));
}

void TstServiceApi::topicPages() {
    QTemporaryDir dir;
    const QString data = dir.path() + QStringLiteral("/data");
    // A fresh folder whose seed holds only topics; the service starts on such a partial seed.
    QDir().mkpath(data);
    QJsonArray topics;
    // 25 names all contain the keyword, so at 20 per page the first page holds ids 1 to 20 and the
    // second ids 21 to 25.
    for (int i = 1; i <= 25; ++i)
        topics.append(QJsonObject{{QStringLiteral("id"), i},
                                  {QStringLiteral("name"), QStringLiteral("话题%1").arg(i)}});
    QFile seed(data + QStringLiteral("/seed.json"));
    QVERIFY(seed.open(QIODevice::WriteOnly));
    seed.write(QJsonDocument(QJsonObject{{QStringLiteral("topics"), topics}}).toJson());
    seed.close();
    ServiceProcess paged(data);
    QString error;
    QVERIFY2(paged.start(&error), qPrintable(error));
    // The caller sends back the pageIndex of the previous reply along with pageNo, and -1 on the
    // first request.
    const auto page = [&](int pageNo, int pageIndex) {
        ServiceItems items{{QStringLiteral("userId"), QStringLiteral("0")},
                           {QStringLiteral("keyword"), QStringLiteral("话题")},
                           {QStringLiteral("pageNo"), QString::number(pageNo)},
                           {QStringLiteral("pageIndex"), QString::number(pageIndex)}};
        ServiceProcess::addCommonFields(items);
        return paged.post(QStringLiteral("/index.php/api/faction/search"), items);
    };
    QJsonObject reply = page(1, -1);
    QCOMPARE(reply.value(QStringLiteral("data")).toArray().size(), 20);
    QCOMPARE(reply.value(QStringLiteral("pageIndex")).toInt(), 2);  // a next page exists
    reply = page(2, 2);
    QCOMPARE(reply.value(QStringLiteral("data")).toArray().size(), 5);
    QCOMPARE(reply.value(QStringLiteral("data"))
                 .toArray()
                 .first()
                 .toObject()
                 .value(QStringLiteral("id"))
                 .toInt(),
             21);
    QCOMPARE(reply.value(QStringLiteral("pageIndex")).toInt(), 0);  // the last page
}

// The activity list pages as the topics do; without a page number the
// first page answers (older clients send none).
void TstServiceApi::activityPages() {
    QTemporaryDir dir;
    const QString data = dir.path() + QStringLiteral("/data");
    QDir().mkpath(data);
    QJsonArray activities;
    for (int i = 1; i <= 25; ++i)
        activities.append(QJsonObject{{QStringLiteral("id"), i},
                                      {QStringLiteral("name"), QStringLiteral("活动%1").arg(i)}});
    QFile seed(data + QStringLiteral("/seed.json"));
    QVERIFY(seed.open(QIODevice::WriteOnly));
    seed.write(QJsonDocument(QJsonObject{{QStringLiteral("activities"), activities}}).toJson());
    seed.close();
    ServiceProcess paged(data);
    QString error;
    QVERIFY2(paged.start(&error), qPrintable(error));
    // An empty pageNo leaves the item out entirely rather than sending it blank.
    const auto page = [&](const QString& pageNo) {
        ServiceItems items{{QStringLiteral("userId"), QStringLiteral("0")},
                           {QStringLiteral("orderType"), QStringLiteral("1")},
                           {QStringLiteral("keyword"), QStringLiteral("活动")}};
        if (!pageNo.isEmpty())
            items.append({QStringLiteral("pageNo"), pageNo});
        ServiceProcess::addCommonFields(items);
        return paged.post(QStringLiteral("/index.php/api/idea/getList"), items);
    };
    // Activity lists nest their entries under data.idea, unlike the flat data array of the topic
    // search.
    const auto ids = [](const QJsonObject& reply) {
        QList<int> out;
        const QJsonArray idea =
            reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("idea")).toArray();
        for (const QJsonValue& v : idea)
            out << v.toObject().value(QStringLiteral("id")).toInt();
        return out;
    };
    QJsonObject reply = page(QString());
    QCOMPARE(ids(reply).size(), 20);
    QCOMPARE(ids(reply).first(), 1);
    QCOMPARE(reply.value(QStringLiteral("pageIndex")).toInt(), 2);
    reply = page(QStringLiteral("2"));
    QCOMPARE(ids(reply), (QList<int>{21, 22, 23, 24, 25}));
    QCOMPARE(reply.value(QStringLiteral("pageIndex")).toInt(), 0);
    // Asking past the last page gives an empty list.
    QCOMPARE(ids(page(QStringLiteral("3"))), QList<int>{});
}

namespace {

QString md5Text(const QString& password) {
    // Hex md5 of the UTF-8 text, the form in which these requests send passwords.
    return QString::fromLatin1(
        QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString sqliteQuery(const QString& dataDir, const QString& sql) {
    QProcess p;
    // Runs the sqlite3 command-line tool from PATH on the service's database. Only standard output
    // is read, so an error comes back as empty text.
    p.start(QStringLiteral("sqlite3"), {dataDir + QStringLiteral("/service.db"), sql});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

int statusOf(const QJsonObject& reply) {
    // A missing status reads as 0.
    return reply.value(QStringLiteral("status")).toInt();
}

}  // namespace

void TstServiceApi::passwordHashesAndOlderRecords() {
    // Uses its own service so the database can be edited between a stop and a start.
    ServiceProcess service;
    QString error;
    QVERIFY2(service.start(&error), qPrintable(error));
    const QString phone = QStringLiteral("13800000021");
    QVERIFY2(!service.registerAndSignIn(phone, QStringLiteral("pw-new"), &error).isEmpty(),
             qPrintable(error));
    const QString select =
        QStringLiteral("SELECT password_hash FROM users WHERE phone='%1';").arg(phone);
    // Only a salted Argon2id hash of the client's md5 text is stored.
    const QString stored = sqliteQuery(service.dataDir(), select);
    // The stored value must start with the Argon2id prefix and must not contain the md5 text the
    // client sent.
    QVERIFY2(stored.startsWith(QLatin1String("$argon2id$")), qPrintable(stored));
    QVERIFY(!stored.contains(md5Text(QStringLiteral("pw-new"))));

    // A record of the older PBKDF2 form (md5 of "legacy-pw", 1000 rounds) still
    // signs in, and that sign-in replaces it with the new form.
    service.stop();
    // The hash is replaced while the service is stopped, and the restart then reads the edited
    // record.
    sqliteQuery(service.dataDir(),
                QStringLiteral("UPDATE users SET password_hash='pbkdf2-sha256$1000$"
                               "000102030405060708090a0b0c0d0e0f$f43b5d0361335d9f103a8723adcca8807"
                               "99c186101d3bcb0a0c7ec5e0de39037' WHERE phone='%1';")
                    .arg(phone));
    QVERIFY2(service.start(&error), qPrintable(error));
    ServiceItems login{{QStringLiteral("phone"), phone},
                       {QStringLiteral("password"), md5Text(QStringLiteral("wrong"))}};
    // Against the older record a wrong password answers 401 and the right one 1. After that the
    // record must carry the Argon2id prefix, and a second sign-in against the new form still
    // answers 1.
    QCOMPARE(statusOf(service.post(QStringLiteral("/index.php/api/user/phoneLogin"), login)), 401);
    login[1].second = md5Text(QStringLiteral("legacy-pw"));
    QCOMPARE(statusOf(service.post(QStringLiteral("/index.php/api/user/phoneLogin"), login)), 1);
    QVERIFY(sqliteQuery(service.dataDir(), select).startsWith(QLatin1String("$argon2id$")));
    QCOMPARE(statusOf(service.post(QStringLiteral("/index.php/api/user/phoneLogin"), login)), 1);
    // The md5 text sent as the password must not reach the log.
    QVERIFY(!service.log().contains(login[1].second));
}

void TstServiceApi::guessingLimits() {
    ServiceProcess service;
    QString error;
    QVERIFY2(service.start(&error), qPrintable(error));
    const QString phone = QStringLiteral("13800000031");
    QVERIFY2(!service.registerAndSignIn(phone, QStringLiteral("right"), &error).isEmpty(),
             qPrintable(error));
    const QString login = QStringLiteral("/index.php/api/user/phoneLogin");
    ServiceItems items{{QStringLiteral("phone"), phone},
                       {QStringLiteral("password"), md5Text(QStringLiteral("wrong"))}};
    // Ten wrong passwords for one phone: then even the right one waits.
    for (int i = 0; i < 10; ++i)
        QCOMPARE(statusOf(service.post(login, items)), 401);
    items[1].second = md5Text(QStringLiteral("right"));
    // The right password answers 429 rather than 1 and still explains itself in msg.
    const QJsonObject limited = service.post(login, items);
    QCOMPARE(statusOf(limited), 429);
    QVERIFY(!limited.value(QStringLiteral("msg")).toString().isEmpty());

    // Wrong codes count as failed sign-ins of that phone as well.
    items = {{QStringLiteral("phone"), phone},
             {QStringLiteral("zone"), QStringLiteral("86")},
             {QStringLiteral("code"), QStringLiteral("000000")}};
    // The refusal covers the code sign-in of the same phone too, answering 429 whatever the code.
    QCOMPARE(
        statusOf(service.post(QStringLiteral("/index.php/api/login/checkCodeAndLogin"), items)),
        429);

    // One address failing over many phones is stopped too (50 in the window).
    int refusedAt = -1;
    // Each pass tries a different phone once with a wrong password from the same address. The loop
    // stops at the first 429 and records its index, or gives up after 60.
    for (int i = 0; i < 60 && refusedAt < 0; ++i) {
        const ServiceItems other{
            {QStringLiteral("phone"), QStringLiteral("1390000%1").arg(i, 4, 10, QLatin1Char('0'))},
            {QStringLiteral("password"), md5Text(QStringLiteral("x"))}};
        if (statusOf(service.post(login, other)) == 429)
            refusedAt = i;
    }
    // The first phone's ten failures count for the address as well.
    QCOMPARE(refusedAt, 40);

    // Code requests: five per phone in the window, the sixth is refused
    // without a code being sent.
    const QString fresh = QStringLiteral("13800000032");
    const ServiceItems send{{QStringLiteral("phone"), fresh},
                            {QStringLiteral("zone"), QStringLiteral("86")}};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(statusOf(service.post(QStringLiteral("/index.php/api/login/smsCode"), send)), 1);
    // The log count is taken after the five sends and compared after the sixth, so the check does
    // not depend on how many lines each send writes.
    const int sent = service.log().count(QStringLiteral("code for %1:").arg(fresh));
    QCOMPARE(statusOf(service.post(QStringLiteral("/index.php/api/login/smsCode"), send)), 429);
    QCOMPARE(service.log().count(QStringLiteral("code for %1:").arg(fresh)), sent);
}

QTEST_GUILESS_MAIN(TstServiceApi)
#include "tst_service_api.moc"
