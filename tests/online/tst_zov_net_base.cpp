#include <QSignalSpy>
#include <QtTest>

#include "foundation/file_utils.h"
#include "foundation/setting.h"
#include "foundation/text_utils.h"
#include "online/online_test_env.h"
#include "online/scripted_http_server.h"
#include "online/zov_api.h"

// The request layer's rules for the replies the real service never sends:
// pages that are not JSON objects, error statuses, broken connections, a
// status 50 written as text, and the picture cache's downloads.
class TestZovNetBase : public QObject {
    Q_OBJECT
private:
    QTemporaryDir home_;
    ScriptedHttpServer* server_ = nullptr;

    setting::User& user() { return Setting::instance()->user; }
    void signIn() {
        user().id = 7;
        user().token = QStringLiteral("TOKEN-abcdef0123456789");
    }

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        useTemporaryHome(home_);
        server_ = new ScriptedHttpServer;
        QVERIFY(server_->isListening());
        ZovApi::setServiceBase(server_->base());
    }
    void cleanupTestCase() { delete server_; }
    void init() {
        server_->clear();
        user().logout();
    }

    void repliesThatAreNotObjects_data() {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("HTML page with 200")
            << QByteArray("text/html") << QByteArray("<html><body>维护中</body></html>");
        QTest::newRow("empty object") << QByteArray("application/json") << QByteArray("{}");
        QTest::newRow("array") << QByteArray("application/json") << QByteArray("[{\"status\":1}]");
        QTest::newRow("empty body") << QByteArray("application/json") << QByteArray();
        QTest::newRow("cut JSON") << QByteArray("application/json") << QByteArray("{\"status\":1,");
    }
    void repliesThatAreNotObjects() {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, body);
        server_->answer(QStringLiteral("/index.php/api/dictionary/all"), 200, body, type);
        QObject owner;
        Answers answers;
        QSignalSpy netError(&Setting::instance()->runTime, &setting::RunTime::netError);
        ZovApi::instanceFor(&owner)->getDictionary(answers.callBack());
        QVERIFY(answers.waitFor(1));
        QCOMPARE(answers.list[0].ok, false);
        QVERIFY(answers.list[0].reply.isEmpty());
        QCOMPARE(netError.count(), 0);
    }

    // A status 50 that is not a number is an ordinary reply: the caller gets
    // it and the user stays signed in.
    void statusFiftyAsTextIsAnOrdinaryReply() {
        signIn();
        server_->answer(QStringLiteral("/index.php/api/user/getPerson"), 200,
                        R"({"status":"50","msg":"x"})");
        QObject owner;
        Answers answers;
        QSignalSpy invalid(&user(), &setting::User::tokenInvalid);
        ZovApi::instanceFor(&owner)->getPerson(answers.callBack());
        QVERIFY(answers.waitFor(1));
        QCOMPARE(answers.list[0].ok, true);
        QCOMPARE(answers.list[0].reply.value("status").toString(), QStringLiteral("50"));
        QCOMPARE(invalid.count(), 0);
        QCOMPARE(user().id, 7);
    }

    // Error statuses and broken connections: the global notice, or the
    // caller's callback with "netError" when it handles them.
    void networkAndHttpErrors_data() {
        QTest::addColumn<bool>("reset");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("handleNetError");
        QTest::newRow("500, global notice") << false << 500 << false;
        QTest::newRow("500, caller handles") << false << 500 << true;
        QTest::newRow("404, caller handles") << false << 404 << true;
        QTest::newRow("reset, global notice") << true << 0 << false;
        QTest::newRow("reset, caller handles") << true << 0 << true;
    }
    void networkAndHttpErrors() {
        QFETCH(bool, reset);
        QFETCH(int, status);
        QFETCH(bool, handleNetError);
        const QString path = QStringLiteral("/index.php/api/faq/feedback");
        if (reset) {
            server_->script(path, ScriptedHttpServer::Kind::Reset);
        } else {
            // The body is a JSON object: an error status wins over it.
            server_->answer(path, status, R"({"status":1})");
        }
        QObject owner;
        Answers answers;
        QSignalSpy netError(&Setting::instance()->runTime, &setting::RunTime::netError);
        ZovApi::instanceFor(&owner)->feedback(1, QStringLiteral("d"), {}, QString(),
                                              answers.callBack(handleNetError));
        if (handleNetError) {
            QVERIFY(answers.waitFor(1));
            QCOMPARE(answers.list[0].ok, false);
            QCOMPARE(answers.list[0].reply.keys(), QStringList{QStringLiteral("netError")});
            QVERIFY(answers.list[0].reply.value("netError").toInt() != 0);
            QCOMPARE(netError.count(), 0);
        } else {
            QVERIFY(netError.wait(10000));
            spin(50);
            QCOMPARE(answers.list.size(), 0);
        }
    }

    // The owner goes while its request waits: the reply is dropped with the
    // request object, neither the callback nor the notice ever comes.
    void ownerDestroyedWhileWaiting() {
        const QString path = QStringLiteral("/index.php/api/draft/getDraft");
        server_->script(path, ScriptedHttpServer::Kind::Never);
        auto* owner = new QObject;
        QPointer<ZovApi> api = ZovApi::instanceFor(owner);
        Answers answers;
        QSignalSpy netError(&Setting::instance()->runTime, &setting::RunTime::netError);
        api->getDrafts(answers.callBack(true));
        api->getDrafts(answers.callBack(false));
        QTRY_COMPARE(server_->requests().size(), 2);
        delete owner;
        QVERIFY(api.isNull());
        server_->dropAll();
        spin(300);
        QCOMPARE(answers.list.size(), 0);
        QCOMPARE(netError.count(), 0);
        // A new owner at the same address gets a new request object.
        QObject next;
        QVERIFY(ZovApi::instanceFor(&next) != nullptr);
    }

    // Offline: nothing is sent and the caller hears failure later, never
    // from inside the call.
    void offlineAnswersLater() {
        ZovApi::setServiceBase(QString());
        QObject owner;
        Answers answers;
        ZovApi::instanceFor(&owner)->getDictionary(answers.callBack());
        QCOMPARE(answers.list.size(), 0);
        QVERIFY(answers.waitFor(1));
        QCOMPARE(answers.list[0].ok, false);
        ZovApi::setServiceBase(server_->base());
        QCOMPARE(server_->requests().size(), 0);
    }

    // Failed requests are logged by address; the secrets in it are not.
    void logsHoldNoSecrets() {
        signIn();
        server_->answer(QStringLiteral("/index.php/api/user/phoneLogin"), 500, "{}");
        server_->answer(QStringLiteral("/index.php/api/sts/getAccessId"), 500, "{}");
        LogCapture log;
        QObject owner;
        Answers answers;
        ZovApi* api = ZovApi::instanceFor(&owner);
        api->loginWithPhonePwd(QStringLiteral("13800000000"), QStringLiteral("hunter2"),
                               answers.callBack(true));
        api->getStsAccess(answers.callBack(true));
        QVERIFY(answers.waitFor(2));
        const QString text = log.text();
        QVERIFY2(text.contains(QLatin1String("/api/sts/getAccessId")), qPrintable(text));
        QVERIFY2(!text.contains(user().token), qPrintable(text));
        QVERIFY(!text.contains(md5Hex(QStringLiteral("hunter2"))));
        QVERIFY(!text.contains(QLatin1String("hunter2")));
    }

    // The picture cache: one file per address whatever its letter case, in
    // the user's private cache folder; a second ask answers at once.
    void pictureCache() {
        const QByteArray png = QByteArray::fromBase64(
            "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU"
            "5ErkJggg==");
        server_->answer(QStringLiteral("/pic/Cat.png"), 200, png, "image/png");
        const QString url = server_->base() + QStringLiteral("/pic/Cat.png");
        QFile::remove(ZovApi::imageCachePath(url));
        QObject owner;
        ZovApi* api = ZovApi::instanceFor(&owner);
        Answers answers;
        api->dloadImg(url, answers.callBack());
        QCOMPARE(answers.list.size(), 0);
        QVERIFY(answers.waitFor(1));
        QCOMPARE(answers.list[0].ok, true);
        const QString local = answers.list[0].reply.value("local").toString();
        QCOMPARE(answers.list[0].reply.keys(), QStringList{QStringLiteral("local")});
        QCOMPARE(local, QDir(tempDir()).absoluteFilePath(md5Hex(url.toLower())));
        // The user's private cache folder, not the shared temporary one.
        QVERIFY(local.startsWith(
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/"));
        QFile file(local);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), png);
        // The same address in capitals: the same file, answered in the call.
        api->dloadImg(url.toUpper().replace(QLatin1String("HTTP://"), QLatin1String("http://")),
                      answers.callBack());
        QCOMPARE(answers.list.size(), 2);
        QCOMPARE(answers.list[1].reply.value("local").toString(), local);
        QCOMPARE(server_->requests().size(), 1);
        QCOMPARE(QDir(tempDir()).entryList({md5Hex(url.toLower()) + QLatin1Char('*')},
                                           QDir::Files | QDir::Hidden),
                 QStringList{md5Hex(url.toLower())});
    }

    // A picture that does not arrive whole is answered as a failure and
    // leaves no file under the cache name; other schemes are never fetched.
    void pictureFailures_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("kind");  // -1: not found, else a script kind
        QTest::newRow("not found") << QStringLiteral("/pic/missing.png") << -1;
        QTest::newRow("error status") << QStringLiteral("/pic/broken.png") << 500;
        QTest::newRow("reset") << QStringLiteral("/pic/reset.png")
                               << int(ScriptedHttpServer::Kind::Reset);
        QTest::newRow("short body")
            << QStringLiteral("/pic/short.png") << int(ScriptedHttpServer::Kind::Short);
        QTest::newRow("file scheme") << QStringLiteral("file:///etc/hostname") << 0;
        QTest::newRow("data scheme") << QStringLiteral("data:image/png;base64,iVBORw0K") << 0;
    }
    void pictureFailures() {
        QFETCH(QString, url);
        QFETCH(int, kind);
        const bool web = url.startsWith(QLatin1Char('/'));
        if (web) {
            if (kind == 500) {
                server_->answer(url, 500, "<html>oops</html>", "text/html");
            } else if (kind >= 0) {
                server_->script(url, ScriptedHttpServer::Kind(kind), QByteArray(4096, 'x'));
            }
            url = server_->base() + url;
        }
        const QString cached = ZovApi::imageCachePath(url);
        QFile::remove(cached);
        QObject owner;
        Answers answers;
        QSignalSpy netError(&Setting::instance()->runTime, &setting::RunTime::netError);
        ZovApi::instanceFor(&owner)->dloadImg(url, answers.callBack());
        QCOMPARE(answers.list.size(), 0);
        QVERIFY(answers.waitFor(1));
        QCOMPARE(answers.list[0].ok, false);
        QVERIFY(answers.list[0].reply.isEmpty());
        QVERIFY(!QFileInfo::exists(cached));
        QCOMPARE(netError.count(), 0);
        if (!web) {
            QCOMPARE(server_->requests().size(), 0);
        }
    }
};

QTEST_GUILESS_MAIN(TestZovNetBase)
#include "tst_zov_net_base.moc"
