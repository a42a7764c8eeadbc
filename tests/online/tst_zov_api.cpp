/*
 * Checks every ZovApi request against a running service, with a RecordingProxy in between that
 * records each request's method, path and items in the order they travel. initTestCase starts the
 * service and the proxy, sends all API traffic through the proxy and registers one user. init then
 * restores that user's id and token into the shared Setting singleton before each test, since
 * several tests sign out or corrupt the token. roundTrip clears the proxy, fires one call, waits
 * for its answer or a tokenInvalid signal, and returns the first recorded request. Tests that
 * change the service base or the default TLS configuration put them back before verifying.
 */
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QSysInfo>
#include <QtTest>

#include "foundation/setting.h"
#include "foundation/shell_registration.h"
#include "foundation/text_utils.h"
#include "online/online_test_env.h"
#include "online/scripted_http_server.h"
#include "online/upgrade.h"
#include "online/zov_api.h"
#include "support/service_process.h"

using ApiCall = std::function<void(ZovApi*, ZovNetCallBack)>;
// Registers the call type with the meta-type system so it can be a QTest data column.
Q_DECLARE_METATYPE(ApiCall)

// The request catalogue against the real service: a recording proxy between
// the two shows each request's items as they travel, and the service answers.
class TestZovApi : public QObject {
    Q_OBJECT
private:
    using Call = ApiCall;

    // Serves as the temporary home and holds the service's data and the generated certificate
    // files.
    QTemporaryDir home_;
    ServiceProcess* service_ = nullptr;
    RecordingProxy* proxy_ = nullptr;
    // Replaced in each init, so each test asks instanceFor for the instance tied to a new owner.
    QObject* owner_ = nullptr;
    const QString phone_ = QStringLiteral("13912345678");
    // The password mixes '+', a space and Chinese text, so form encoding and the md5Hex of the
    // login request are both exercised.
    const QString password_ = QStringLiteral("pa+ss 画");
    // userId_ and token_ are filled in initTestCase from the registration and copied into the
    // settings by signIn.
    int userId_ = 0;
    QString token_;

    // The singleton's user. Whatever is set here is what every following request sends as
    // cur_user_id and token.
    setting::User& user() { return Setting::instance()->user; }
    ZovApi* api() { return ZovApi::instanceFor(owner_); }
    // Restores the registered credentials after tests that sign out or set a bad token.
    void signIn() {
        user().id = userId_;
        user().token = token_;
    }

    // Sends one request, waits for its answer and returns the request as the
    // service received it.
    WireRequest roundTrip(const Call& call, Answers* answers) {
        // Clearing first makes value(0) below the request made by this call.
        proxy_->clear();
        // The Answers object may be reused across round trips, so only answers beyond this count
        // are new.
        const int before = answers->list.size();
        QSignalSpy invalid(&user(), &setting::User::tokenInvalid);
        call(api(), answers->callBack(true));
        // Signed out, the service may refuse with status 50, which the caller
        // never hears.
        QElapsedTimer clock;
        clock.start();
        // Stops on a new answer, on tokenInvalid (a status-50 refusal, where the callback never
        // runs) or after 10 seconds. If the proxy saw nothing, value(0) returns a default
        // WireRequest and the caller's comparisons fail.
        while (answers->list.size() == before && invalid.isEmpty() && clock.elapsed() < 10000) {
            QTest::qWait(5);
        }
        return proxy_->requests().value(0);
    }

    // The common keys in their wire order: eight, plus cur_user_id and token while signed in, ten
    // in all.
    static QStringList commonKeys(bool signedIn) {
        QStringList keys{"platform", "os_version", "version_code", "appVer",
                         "channel",  "deviceId",   "device_model", "device_brand"};
        if (signedIn) {
            keys << "cur_user_id"
                 << "token";
        }
        return keys;
    }

private slots:
    // Order matters. The temporary home is set before anything reads settings, the proxy forwards
    // to the service's port, and ZovApi is aimed at the proxy. setVersion supplies the appVer
    // "2.3.4" and version_code "20304" that commonFields expects.
    void initTestCase() {
        QVERIFY(home_.isValid());
        useTemporaryHome(home_);
        service_ = new ServiceProcess(home_.filePath(QStringLiteral("service")));
        QString error;
        QVERIFY2(service_->start(&error), qPrintable(error));
        const QUrl base(service_->baseUrl());
        proxy_ = new RecordingProxy(quint16(base.port()));
        QVERIFY(proxy_->isListening());
        ZovApi::setServiceBase(proxy_->base());
        const QJsonObject u = service_->registerAndSignIn(phone_, password_, &error);
        QVERIFY2(!u.isEmpty(), qPrintable(error));
        userId_ = int(ServiceProcess::idOf(u));
        token_ = ServiceProcess::tokenOf(u);
        QVERIFY(userId_ > 0 && !token_.isEmpty());
        Upgrade::instance()->setVersion(QStringLiteral("2.3.4"), 20304);
    }
    // Owners go first, then the proxy, then the service it forwards to.
    void cleanupTestCase() {
        delete owner_;
        delete proxy_;
        delete service_;
    }
    // A new owner each time means requests still pending from an earlier test report to a deleted
    // owner.
    void init() {
        delete owner_;
        owner_ = new QObject;
        signIn();
    }

    // Every request ends with the common fields, ten of them while somebody
    // is signed in and eight (without id and token) while nobody is.
    void commonFields_data() {
        // Four rows: GET and POST, each signed in and signed out.
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("isPost");
        QTest::newRow("GET signed in") << true << false;
        QTest::newRow("GET signed out") << false << false;
        QTest::newRow("POST signed in") << true << true;
        QTest::newRow("POST signed out") << false << true;
    }
    // getPerson stands for a POST and getDictionary for a GET. Each request's own items come
    // first, then the common keys. Signed out, userId is "0" and cur_user_id and token are absent.
    void commonFields() {
        QFETCH(bool, signedIn);
        QFETCH(bool, isPost);
        if (!signedIn) {
            user().logout();
        }
        Answers answers;
        const WireRequest r = roundTrip(
            [isPost](ZovApi* api, ZovNetCallBack cb) {
                if (isPost) {
                    api->getPerson(cb);
                } else {
                    api->getDictionary(cb);
                }
            },
            &answers);
        QCOMPARE(r.method, isPost ? QByteArray("POST") : QByteArray("GET"));
        const QStringList own =
            isPost ? QStringList{"userId", "visitorId", "needLoginType"} : QStringList{"userId"};
        QCOMPARE(r.keys(), own + commonKeys(signedIn));
        QCOMPARE(r.values("platform"), QStringList{"PC"});
        QCOMPARE(r.values("os_version"), QStringList{QSysInfo::prettyProductName()});
        QCOMPARE(r.values("version_code"), QStringList{"20304"});
        QCOMPARE(r.values("appVer"), QStringList{"2.3.4"});
        QCOMPARE(r.values("channel"), QStringList{"windows"});
        QCOMPARE(r.values("deviceId"), QStringList{deviceId()});
        QCOMPARE(r.values("device_model"), QStringList{"PC"});
        QCOMPARE(r.values("device_brand"), QStringList{"windows"});
        // The id the request should carry: the registered one, or 0 after logout.
        const QString id = QString::number(signedIn ? userId_ : 0);
        QCOMPARE(r.values("userId"), QStringList{id});
        if (signedIn) {
            QCOMPARE(r.values("cur_user_id"), QStringList{id});
            QCOMPARE(r.values("token"), QStringList{token_});
            // The service knows the user by the token: a real answer.
            QCOMPARE(answers.list.value(0).ok, true);
        }
    }

    // The query a URL brings along is replaced by the request's items.
    void urlQueryIsReplaced() {
        // The URL carries evil=1 and userId=99. Only the items passed to get travel, so userId is
        // 1 and no "evil" key appears.
        Answers answers;
        const WireRequest r = roundTrip(
            [](ZovApi* api, ZovNetCallBack cb) {
                QUrlQuery items;
                items.addQueryItem(QStringLiteral("userId"), QStringLiteral("1"));
                api->get(QUrl(api->apiBase() + "/api/dictionary/all?evil=1&userId=99"), items, cb);
            },
            &answers);
        QCOMPARE(r.path(), QStringLiteral("/index.php/api/dictionary/all"));
        QCOMPARE(r.keys(), QStringList{"userId"} + commonKeys(true));
        QCOMPARE(r.values("userId"), QStringList{"1"});
        QCOMPARE(answers.list.value(0).ok, true);
    }

    // A token the service does not know: status 50 signs the user out, and
    // the caller hears nothing.
    void statusFiftySignsOut() {
        // A token the service does not know. The refusal emits tokenInvalid exactly once, no
        // netError, never calls the callback, and resets the user to id 0 with an empty token.
        user().token = QStringLiteral("not-a-token");
        QSignalSpy invalid(&user(), &setting::User::tokenInvalid);
        QSignalSpy netError(&Setting::instance()->runTime, &setting::RunTime::netError);
        Answers answers;
        proxy_->clear();
        api()->getPerson(answers.callBack(true));
        QVERIFY(invalid.wait(10000));
        // The pause after the signal lets any later delivery show up before the counts are
        // checked.
        spin(100);
        QCOMPARE(answers.list.size(), 0);
        QCOMPARE(invalid.count(), 1);
        QCOMPARE(netError.count(), 0);
        QCOMPARE(user().id, 0);
        QVERIFY(user().token.isEmpty());
    }

    // A refusal of a request sent under an earlier session, arriving after
    // the painter signed in again, leaves the new session alone.
    void staleStatusFiftyKeepsTheNewSignIn() {
        // The first request leaves with a bad token, then the real token is put back before the
        // second. Its refusal must not clear the session that the second request used
        // successfully.
        user().token = QStringLiteral("not-a-token");
        QSignalSpy invalid(&user(), &setting::User::tokenInvalid);
        Answers stale;
        Answers fresh;
        proxy_->clear();
        api()->getPerson(stale.callBack(true));
        user().token = token_;  // signed in again while the first is on its way
        api()->getPerson(fresh.callBack(true));
        QVERIFY(fresh.waitFor(1));
        spin(300);
        QCOMPARE(invalid.count(), 0);
        QCOMPARE(stale.list.size(), 0);
        QCOMPARE(user().id, userId_);
        QCOMPARE(user().token, token_);
    }

    // The owner goes right after asking: the service answers, nobody hears.
    void ownerDestroyedWhilePending() {
        // Both requests are still pending when the owner is deleted. After half a second no
        // callback has run, though the service may have answered.
        Answers answers;
        auto* owner = new QObject;
        ZovApi::instanceFor(owner)->getDictionary(answers.callBack(true));
        ZovApi::instanceFor(owner)->getJoinedRooms(1, 20, 0, answers.callBack(false));
        delete owner;
        spin(500);
        QCOMPARE(answers.list.size(), 0);
    }

    // Each request: method, path and its own items in order, before the
    // common fields.
    void catalogue_data() {
        // QtTest runs this after initTestCase, so userId_ is already set when id is built.
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("items");  // "key=value", in order
        const QString id = QString::number(userId_);
        const QString a = QStringLiteral("/index.php/api");
        // Returns the QTestData reference so each row's columns can be streamed in one expression.
        auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };
        row("getDictionary") << Call([](ZovApi* z, ZovNetCallBack cb) { z->getDictionary(cb); })
                             << "GET" << a + "/dictionary/all" << QStringList{"userId=" + id};
        row("loadDictionary") << Call([](ZovApi* z, ZovNetCallBack cb) { z->loadDictionary(cb); })
                              << "GET" << a + "/dictionary/all" << QStringList{"userId=" + id};
        row("sendSmsCode") << Call([](ZovApi* z, ZovNetCallBack cb) {
            z->sendSmsCode("86", "13700000001", cb);
        }) << "POST" << a + "/login/smsCode"
                           << QStringList{"phone=13700000001", "zone=86"};
        row("registerWithPwd") << Call([](ZovApi* z, ZovNetCallBack cb) {
            z->registerWithPwd("86", "13700000002", "000000", "pw", cb);
        }) << "POST" << a + "/login/checkCodeAndRegistWithPwd"
                               << QStringList{"zone=86", "phone=13700000002", "code=000000",
                                              "password=" + md5Hex("pw")};
        row("resetPassword") << Call([](ZovApi* z, ZovNetCallBack cb) {
            z->resetPassword("86", "13700000003", "000000", "pw", cb);
        }) << "POST" << a + "/login/resetPassword"
                             << QStringList{"zone=86", "phone=13700000003", "code=000000",
                                            "password=" + md5Hex("pw")};
        row("getPerson") << Call([](ZovApi* z, ZovNetCallBack cb) { z->getPerson(cb); }) << "POST"
                         << a + "/user/getPerson"
                         << QStringList{"userId=" + id, "visitorId=" + id, "needLoginType=1"};
        row("getUserBalance") << Call([](ZovApi* z, ZovNetCallBack cb) { z->getUserBalance(cb); })
                              << "GET" << a + "/wallet/getUserBalance"
                              << QStringList{"userId=" + id};
        row("getFactions") << Call([](ZovApi* z, ZovNetCallBack cb) { z->getFactions(cb); })
                           << "POST" << a + "/publish/getFactions" << QStringList{};
        row("getRecommendTypes") << Call([](ZovApi* z, ZovNetCallBack cb) {
            z->getRecommendTypes(cb);
        }) << "POST" << a + "/work/getRecommendTypes"
                                 << QStringList{};
        row("getIdeaList") << Call([](ZovApi* z, ZovNetCallBack cb) {
            z->getIdeaList(2, "猫", cb);
        }) << "POST" << a + "/idea/getList"
                           << QStringList{"userId=" + id, "orderType=2", "keyword=猫"};
        row("getAlbumList") << Call([](ZovApi* z, ZovNetCallBack cb) { z->getAlbumList(cb); })
                            << "POST" << a + "/album/getList" << QStringList{"userId=" + id};
        row("searchFaction") << Call([](ZovApi* z, ZovNetCallBack cb) {
            z->searchFaction("k", 3, 4, cb);
        }) << "POST" << a + "/faction/search"
                             << QStringList{"userId=" + id, "keyword=k", "pageNo=3", "pageIndex=4"};
        row("uploadCrashLog") << Call([](ZovApi* z, ZovNetCallBack cb) {
            // The arguments run path, md5, content, but on the wire content comes before traceMd5.
            z->uploadCrashLog("pc/dmps/2026/01/02/a.dmp", "abc", "系统", cb);
        }) << "POST" << a + "/log/uploadCrashLog"
                              << QStringList{"userId=" + id, "path=pc/dmps/2026/01/02/a.dmp",
                                             "content=系统", "traceMd5=abc"};
        row("getDrafts") << Call([](ZovApi* z, ZovNetCallBack cb) { z->getDrafts(cb); }) << "GET"
                         << a + "/draft/getDraft" << QStringList{"userId=" + id};
        row("getDraftLog") << Call([](ZovApi* z, ZovNetCallBack cb) { z->getDraftLog(12, cb); })
                           << "GET" << a + "/draft/getLog"
                           << QStringList{"userId=" + id, "draftId=12"};
        // Each id becomes its own draftId[] item, in the given order 30, 10, 20, with no sorting.
        row("delDrafts repeats its key")
            << Call([](ZovApi* z, ZovNetCallBack cb) {
                   z->delDrafts({30, 10, 20}, cb);
               })
            << "POST" << a + "/draft/delDraft"
            << QStringList{"userId=" + id, "draftId[]=30", "draftId[]=10", "draftId[]=20"};
        // An empty list sends no draftId[] item at all.
        row("delDrafts of none") << Call([](ZovApi* z, ZovNetCallBack cb) { z->delDrafts({}, cb); })
                                 << "POST" << a + "/draft/delDraft" << QStringList{"userId=" + id};
        row("syncDraft") << Call([](ZovApi* z, ZovNetCallBack cb) {
            z->syncDraft("u1", "n", "draft/f.zip", "draft/c.jpg", 640, 480, cb);
        }) << "POST" << a + "/draft/syncDraft"
                         << QStringList{"userId=" + id,
                                        "uuid=u1",
                                        "name=n",
                                        "fileUrl=draft/f.zip",
                                        "coverUrl=draft/c.jpg",
                                        "coverWidth=640",
                                        "coverHeight=480"};
        row("getStsAccess") << Call([](ZovApi* z, ZovNetCallBack cb) { z->getStsAccess(cb); })
                            << "GET" << a + "/sts/getAccessId"
                            << QStringList{"userId=" + id, "useCache=0"};
        // Only the common fields travel. The version argument adds no item of its own.
        row("getUpgrade") << Call([](ZovApi* z, ZovNetCallBack cb) { z->getUpgrade(20304, cb); })
                          << "GET" << a + "/update/checkUpdate" << QStringList{};
        // The record supplies width, height, line and frame counts and the cover size used in the
        // rows below.
        PublishRecord record;
        record.width = 800;
        record.height = 600;
        record.totalLineCount = 42;
        record.animFrameCount = 0;
        record.coverWidth = 400;
        record.coverHeight = 300;
        row("publishImage") << Call([record](ZovApi* z, ZovNetCallBack cb) {
            // Albums {7} and factions {3, 4} become repeated array items. paintVer, hasPic,
            // targetType and device do not come from any argument of this call.
            z->publishImage("t", "work/c.jpg", "work/d.zip", "", 1, 1, 5, "2026-01-02 03:04:05",
                            {7}, {3, 4}, -1, record, cb);
        }) << "POST" << a + "/publish/publishImage"
                            << QStringList{"userId=" + id,       "title=t",
                                           "imgPath=work/c.jpg", "width=800",
                                           "height=600",         "filePath=work/d.zip",
                                           "totalLineCount=42",  "videoPath=",
                                           "animFrameCount=0",   "paintVer=28",
                                           "status=1",           "hasPic=0",
                                           "activeId=-1",        "recommendStyle=1",
                                           "recommendType=5",    "coverWidth=400",
                                           "coverHeight=300",    "scheduleTime=2026-01-02 03:04:05",
                                           "albumIds[]=7",       "factionId[]=3",
                                           "factionId[]=4",      "targetType=2",
                                           "ideaId=-1",          "device=windows 800x600"};
        // An empty schedule time and empty album and faction lists leave scheduleTime, albumIds[]
        // and factionId[] out entirely. The final 9 becomes ideaId.
        row("publishImage at once") << Call([record](ZovApi* z, ZovNetCallBack cb) {
            z->publishImage("t", "i", "f", "v", 3, -1, -1, "", {}, {}, 9, record, cb);
        }) << "POST" << a + "/publish/publishImage"
                                    << QStringList{"userId=" + id,      "title=t",
                                                   "imgPath=i",         "width=800",
                                                   "height=600",        "filePath=f",
                                                   "totalLineCount=42", "videoPath=v",
                                                   "animFrameCount=0",  "paintVer=28",
                                                   "status=3",          "hasPic=0",
                                                   "activeId=-1",       "recommendStyle=-1",
                                                   "recommendType=-1",  "coverWidth=400",
                                                   "coverHeight=300",   "targetType=2",
                                                   "ideaId=9",          "device=windows 800x600"};
        // Of the two pictures only the first travels, as img.
        row("feedback sends the first picture")
            << Call([](ZovApi* z, ZovNetCallBack cb) {
                   z->feedback(2, "d", {"pc/a.png", "pc/b.png"}, "138", cb);
               })
            << "POST" << a + "/faq/feedback"
            << QStringList{"userId=" + id, "type=2", "img=pc/a.png", "desc=d", "phone=138"};
        // With no pictures, img is sent empty.
        row("feedback without pictures")
            << Call([](ZovApi* z, ZovNetCallBack cb) { z->feedback(1, "d", {}, "", cb); }) << "POST"
            << a + "/faq/feedback"
            << QStringList{"userId=" + id, "type=1", "img=", "desc=d", "phone="};
        // Each link becomes its own urls[] item. The next row shows that with none the key is
        // absent.
        row("report") << Call([](ZovApi* z, ZovNetCallBack cb) {
            z->report(1, 99, 2, "r", {"u1", "u2"}, cb);
        }) << "POST" << a + "/report/report"
                      << QStringList{"userId=" + id, "targetType=1", "targetValue=99",
                                     "reasonType=2", "reason=r",     "urls[]=u1",
                                     "urls[]=u2"};
        row("report without links")
            << Call([](ZovApi* z, ZovNetCallBack cb) { z->report(1, 99, 2, "r", {}, cb); })
            << "POST" << a + "/report/report"
            << QStringList{"userId=" + id, "targetType=1", "targetValue=99", "reasonType=2",
                           "reason=r"};
        // The room server: no "/index.php", the items in the table's order
        // whatever the order of the arguments.
        row("searchRooms") << Call([](ZovApi* z, ZovNetCallBack cb) {
            z->searchRooms("画", 2, 1, 20, cb);
        }) << "GET"
                           << "/room/search"
                           << QStringList{"keyword=画", "pageNo=1", "pageSize=20", "type=2"};
        row("getJoinedRooms") << Call([](ZovApi* z, ZovNetCallBack cb) {
            z->getJoinedRooms(1, 20, 0, cb);
        }) << "GET"
                              << "/room/joinedRoom/list"
                              << QStringList{"userId=" + id, "pageNo=1", "pageSize=20", "status=0"};
        // The room id goes into the path, not the items.
        row("joinRoom") << Call([](ZovApi* z, ZovNetCallBack cb) { z->joinRoom(77, "", 3, cb); })
                        << "POST"
                        << "/room/77/join" << QStringList{"userId=" + id, "pwd=", "paintVersion=3"};
        // An empty password gives type=1; the next row's password "1234" gives type=2.
        row("createRoom open") << Call([](ZovApi* z, ZovNetCallBack cb) {
            z->createRoom("r1", 4, "", 3, "d", cb);
        }) << "POST"
                               << "/room/create"
                               << QStringList{"name=r1",        "userId=" + id, "userLimit=4",
                                              "pwd=",           "type=1",       "allowWatch=1",
                                              "paintVersion=3", "groupId=",     "desc=d"};
        row("createRoom with password")
            << Call([](ZovApi* z, ZovNetCallBack cb) { z->createRoom("r2", 4, "1234", 3, "", cb); })
            << "POST"
            << "/room/create"
            << QStringList{"name=r2",      "userId=" + id,   "userLimit=4", "pwd=1234", "type=2",
                           "allowWatch=1", "paintVersion=3", "groupId=",    "desc="};
        row("extendRoomDate") << Call([](ZovApi* z, ZovNetCallBack cb) {
            z->extendRoomDate(77, cb);
        }) << "POST"
                              << "/room/77/extendDate" << QStringList{"userId=" + id};
        row("getRoomMsgList") << Call([](ZovApi* z, ZovNetCallBack cb) {
            z->getRoomMsgList(77, 5, 100, cb);
        }) << "GET"
                              << "/room/77/msg/list"
                              << QStringList{"userId=" + id, "startSeq=5", "pageSize=100"};
        row("quitRoom") << Call([](ZovApi* z, ZovNetCallBack cb) { z->quitRoom(77, cb); }) << "POST"
                        << "/room/77/quit" << QStringList{"userId=" + id};
        row("destroyRoom") << Call([](ZovApi* z, ZovNetCallBack cb) { z->destroyRoom(77, cb); })
                           << "POST"
                           << "/room/77/destroy" << QStringList{"userId=" + id};
        row("kickRoomUser") << Call([](ZovApi* z, ZovNetCallBack cb) {
            z->kickRoomUser(77, 8, cb);
        }) << "POST"
                            << "/room/77/kick" << QStringList{"userId=" + id, "kickedUserId=8"};
        row("changeRoomOwner") << Call([](ZovApi* z, ZovNetCallBack cb) {
            z->changeRoomOwner(77, 9, cb);
        }) << "POST"
                               << "/room/77/changeOwner"
                               << QStringList{"userId=" + id, "changeTo=9"};
        row("applyControl") << Call([](ZovApi* z, ZovNetCallBack cb) {
            z->applyControl(77, 3, cb);
        }) << "POST"
                            << "/room/77/control/apply/3" << QStringList{"userId=" + id};
        // true sends action=1, false sends action=2.
        row("dealControl agree") << Call([](ZovApi* z, ZovNetCallBack cb) {
            z->dealControl(77, 15, true, cb);
        }) << "POST"
                                 << "/room/77/control/deal/15"
                                 << QStringList{"userId=" + id, "action=1"};
        row("dealControl refuse") << Call([](ZovApi* z, ZovNetCallBack cb) {
            z->dealControl(77, 15, false, cb);
        }) << "POST"
                                  << "/room/77/control/deal/15"
                                  << QStringList{"userId=" + id, "action=2"};
        row("releaseControl") << Call([](ZovApi* z, ZovNetCallBack cb) {
            z->releaseControl(77, 3, cb);
        }) << "POST"
                              << "/room/77/control/release/3" << QStringList{"userId=" + id};
    }
    // The row's items must be the first sent items, exactly and in order. The keys of what follows
    // must equal the ten signed-in common keys. The service must then have answered once, without
    // netError and without invalidating the session.
    void catalogue() {
        QFETCH(Call, call);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QStringList, items);
        Answers answers;
        QSignalSpy invalid(&user(), &setting::User::tokenInvalid);
        const WireRequest r = roundTrip(call, &answers);
        QCOMPARE(QString::fromLatin1(r.method), method);
        QCOMPARE(r.path(), path);
        QStringList sent;
        for (const auto& item : r.items()) {
            sent << item.first + QLatin1Char('=') + item.second;
        }
        QCOMPARE(sent.mid(0, items.size()), items);
        QStringList rest;
        // Keeps only the key of each remaining item, since common values vary by machine.
        for (const QString& s : sent.mid(items.size())) {
            rest << s.section(QLatin1Char('='), 0, 0);
        }
        QCOMPARE(rest, commonKeys(true));
        // The service answered (not an error status, not an expired token).
        QCOMPARE(answers.list.size(), 1);
        QVERIFY2(!answers.list[0].reply.contains("netError"),
                 QJsonDocument(answers.list[0].reply).toJson().constData());
        QCOMPARE(invalid.count(), 0);
        QCOMPARE(user().id, userId_);
    }

    // Signed out, the balance carries no id and the others send 0.
    void signedOutOwnId() {
        user().logout();
        Answers answers;
        WireRequest r =
            roundTrip([](ZovApi* z, ZovNetCallBack cb) { z->getUserBalance(cb); }, &answers);
        QCOMPARE(r.keys(), commonKeys(false));
        r = roundTrip([](ZovApi* z, ZovNetCallBack cb) { z->getDrafts(cb); }, &answers);
        QCOMPARE(r.values("userId"), QStringList{"0"});
    }

    // Both logins carry their own appVer and device, the password login its
    // own channel; the common fields add second copies and both travel. The
    // caller receives the "user" object alone.
    void loginsSendDuplicateItems() {
        user().logout();
        Answers answers;
        WireRequest r = roundTrip(
            [this](ZovApi* z, ZovNetCallBack cb) { z->loginWithPhonePwd(phone_, password_, cb); },
            &answers);
        QCOMPARE(r.path(), QStringLiteral("/index.php/api/user/phoneLogin"));
        QCOMPARE(r.keys(), (QStringList{"phone", "password", "appVer", "device", "channel"} +
                            commonKeys(false)));
        QCOMPARE(r.values("appVer"), (QStringList{"1.0", "2.3.4"}));
        QCOMPARE(r.values("channel"), (QStringList{"main", "windows"}));
        QCOMPARE(r.values("device"), QStringList{"pc"});
        QCOMPARE(r.values("password"), QStringList{md5Hex(password_)});
        QCOMPARE(answers.list.value(0).ok, true);
        const QJsonObject u = answers.list.value(0).reply;
        QCOMPARE(u.value("id").toInt(), userId_);
        QVERIFY(u.contains("tokeninfo"));
        QVERIFY(!u.contains("status"));

        r = roundTrip([this](ZovApi* z,
                             ZovNetCallBack cb) { z->loginWithPhoneSmsCode(phone_, "000000", cb); },
                      &answers);
        QCOMPARE(r.path(), QStringLiteral("/index.php/api/login/checkCodeAndLogin"));
        QCOMPARE(r.keys(),
                 (QStringList{"phone", "code", "zone", "appVer", "device"} + commonKeys(false)));
        QCOMPARE(r.values("appVer"), (QStringList{"1.0", "2.3.4"}));
        QCOMPARE(r.values("zone"), QStringList{"86"});
        // A code nobody sent: the whole refusal, as a failure.
        QCOMPARE(answers.list.value(1).ok, false);
        QVERIFY(answers.list.value(1).reply.contains("msg"));
    }

    // An https base address: the app API and the room server follow it with
    // the same scheme, and requests reach the service over TLS.
    void httpsService() {
        if (!QSslSocket::supportsSsl()) {
            QSKIP("no TLS in this Qt build");
        }
        const QString cert = home_.filePath(QStringLiteral("cert.pem"));
        const QString key = home_.filePath(QStringLiteral("key.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                       "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key,
                       "-out", cert});
        QVERIFY(openssl.waitForFinished(60000));
        QCOMPARE(openssl.exitCode(), 0);
        ServiceProcess tls(home_.filePath(QStringLiteral("tls-service")));
        QString error;
        QVERIFY2(tls.start(&error, {"--cert", cert, "--key", key}), qPrintable(error));
        QVERIFY(tls.baseUrl().startsWith(QLatin1String("https://")));
        // Trust the throw-away certificate, as a studio would install its own.
        const QSslConfiguration previous = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = previous;
        trusting.setCaCertificates(QSslCertificate::fromPath(cert));
        QSslConfiguration::setDefaultConfiguration(trusting);
        ZovApi::setServiceBase(tls.baseUrl());
        QObject owner;
        ZovApi* api = ZovApi::instanceFor(&owner);
        // The app API is the base plus "/index.php", and the room server is the base itself,
        // scheme included.
        QCOMPARE(api->apiBase(), tls.baseUrl() + "/index.php");
        QCOMPARE(api->roomBase(), tls.baseUrl());
        user().logout();
        Answers dictionary;
        Answers rooms;
        api->getDictionary(dictionary.callBack(true));
        api->searchRooms(QString(), 0, 1, 20, rooms.callBack(true));
        // Computed before the restore so the outcome can be checked once shared state is back.
        const bool answered = dictionary.waitFor(1) && rooms.waitFor(1);
        ZovApi::setServiceBase(proxy_->base());
        QSslConfiguration::setDefaultConfiguration(previous);
        QVERIFY(answered);
        QCOMPARE(dictionary.list[0].ok, true);
        // The dictionary reply is expected to carry status 1, and the room search reply status 0.
        QCOMPARE(dictionary.list[0].reply.value("status").toInt(), 1);
        QCOMPARE(rooms.list[0].reply.value("status").toInt(), 0);
    }

    // '+', '&', '%' and Chinese text reach the service's form decoder as
    // written, in a POST body and in a GET query.
    void textRoundTripsThroughTheService() {
        // Contains '+', a space, '&', '=', a literal "%2B", Chinese text and an emoji. It is sent
        // in the syncDraft POST body, read back through getDrafts and matched by uuid.
        const QString name = QStringLiteral("a+b c&d=e%2B 画室🐱");
        Answers answers;
        api()->syncDraft(QStringLiteral("roundtrip-uuid"), name, QStringLiteral("draft/x+y.zip"),
                         QStringLiteral("draft/c.jpg"), 10, 20, answers.callBack(true));
        QVERIFY(answers.waitFor(1));
        QCOMPARE(answers.list[0].reply.value("status").toInt(), 1);
        api()->getDrafts(answers.callBack(true));
        QVERIFY(answers.waitFor(2));
        bool found = false;
        for (const QJsonValue& d : answers.list[1].reply.value("data").toArray()) {
            if (d.toObject().value("uuid").toString() == QLatin1String("roundtrip-uuid")) {
                QCOMPARE(d.toObject().value("name").toString(), name);
                found = true;
            }
        }
        QVERIFY(found);

        const QString room = QStringLiteral("x+y 画室");
        api()->createRoom(room, 4, QString(), 3, QStringLiteral("1+1=2"), answers.callBack(true));
        QVERIFY(answers.waitFor(3));
        QCOMPARE(answers.list[2].reply.value("status").toInt(), 0);
        // The search text goes in a GET query, where '+' must arrive as a plus sign, not a space,
        // for the new room to be found.
        api()->searchRooms(QStringLiteral("x+y 画"), 0, 1, 20, answers.callBack(true));
        QVERIFY(answers.waitFor(4));
        QStringList names;
        for (const QJsonValue& v : answers.list[3].reply.value("data").toArray()) {
            names << v.toObject().value("name").toString();
        }
        QVERIFY2(names.contains(room), qPrintable(names.join(", ")));
    }
};

// The requests need an event loop but no windows.
QTEST_GUILESS_MAIN(TestZovApi)
#include "tst_zov_api.moc"
