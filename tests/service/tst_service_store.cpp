/*
 * Runs the real service as a child process through ServiceProcess and talks to its object store
 * over a raw socket, so keys reach the server exactly as written, with no URL normalization.
 * initTestCase starts the service and signs in two users. credentials turns a user's sign-in
 * answer into a key id, secret and token. signedRequest hashes the body and signs method, key,
 * date and hash with a key derived from the secret, then hands the request to raw. All tests share
 * this service and its two users except expiredCredentialsAreRefused, which starts its own
 * short-lived one.
 */
#include "support/service_process.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QMessageAuthenticationCode>
#include <QTcpSocket>
#include <QtTest>

// The object store of the real service: temporary credentials from
// getStsAccess, requests signed with them as README tells a client to, and
// what it refuses (keys that leave the store, another user's objects, a wrong
// or stale signature, expired credentials).
class TstServiceStore : public QObject {
    Q_OBJECT

    ServiceProcess service_;
    // The sign-in answers of users A and B from initTestCase; tests derive all credentials from
    // these.
    QJsonObject a_, b_;

    // The three values taken from the service's credential answer.
    struct Triple {
        QString keyId, secret, token;
    };
    // Status 0 with an empty body stands for no connection.
    struct Answer {
        int status = 0;
        QByteArray body;
    };

    // Each call asks for a fresh set; the common fields built from the user's answer say whose
    // credentials these are.
    static Triple credentials(const ServiceProcess& service, const QJsonObject& user) {
        ServiceItems items;
        ServiceProcess::addCommonFields(items, user);
        const QJsonObject r = service.get(QStringLiteral("/index.php/api/sts/getAccessId"), items);
        return {r.value("AccessKeyId").toString(), r.value("AccessKeySecret").toString(),
                r.value("SecurityToken").toString()};
    }

    // One raw HTTP request: the target goes on the wire exactly as given.
    static Answer raw(const ServiceProcess& service, const QByteArray& method,
                      const QByteArray& key, const QList<QPair<QByteArray, QByteArray>>& headers,
                      const QByteArray& body) {
        const QUrl base(service.baseUrl());
        QTcpSocket s;
        s.connectToHost(base.host(), static_cast<quint16>(base.port()));
        if (!s.waitForConnected(5000))
            return {};
        // The key is appended after "/store/" unescaped, so "..", "%2e" and backslashes reach the
        // server as written.
        QByteArray req = method + " /store/" + key +
                         " HTTP/1.1\r\nHost: " + base.authority().toLatin1() +
                         "\r\nConnection: close\r\n";
        for (const auto& [k, v] : headers)
            req += k + ": " + v + "\r\n";
        // Content-Length comes from the bytes actually sent, whatever body was signed.
        req += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        s.write(req);
        QByteArray all;
        // Reads until the server closes or stays silent for 5 seconds; the readAll after the loop
        // catches bytes that arrived with the close.
        while (s.state() == QAbstractSocket::ConnectedState && s.waitForReadyRead(5000))
            all += s.readAll();
        all += s.readAll();
        Answer a;
        // In "HTTP/1.1 200 OK" characters 9 to 11 are the code; an empty reply converts to 0.
        a.status = all.mid(9, 3).toInt();
        // The body is everything after the first blank line, taken as-is with no chunked decoding.
        a.body = all.mid(all.indexOf("\r\n\r\n") + 4);
        return a;
    }

    // A request signed as README describes.
    static Answer signedRequest(const ServiceProcess& service, const Triple& t,
                                const QByteArray& method, const QByteArray& key,
                                const QByteArray& body = {}, qint64 dateShift = 0,
                                const QByteArray& signedBody = QByteArray("\x01")) {
        // The date is in Unix seconds; a dateShift of -3600 makes it an hour old.
        const QByteArray date = QByteArray::number(QDateTime::currentSecsSinceEpoch() + dateShift);
        // The default "\x01" marks "hash the real body". Any other signedBody is hashed instead,
        // so the signed hash no longer matches the bytes sent.
        const QByteArray contentSha =
            QCryptographicHash::hash(signedBody == "\x01" ? body : signedBody,
                                     QCryptographicHash::Sha256)
                .toHex();
        // The HMAC key is the hex SHA-256 of the secret, not the secret itself.
        const QByteArray signingKey =
            QCryptographicHash::hash(t.secret.toUtf8(), QCryptographicHash::Sha256).toHex();
        // The signed string is method, key, date and hex body hash joined by newlines, e.g.
        // "PUT\ndraft/x.zov\n<seconds>\n<hex>".
        const QByteArray signature =
            QMessageAuthenticationCode::hash(method + "\n" + key + "\n" + date + "\n" + contentSha,
                                             signingKey, QCryptographicHash::Sha256)
                .toHex();
        return raw(service, method, key,
                   {{"X-Zov-Access-Key", t.keyId.toUtf8()},
                    {"X-Zov-Security-Token", t.token.toUtf8()},
                    {"X-Zov-Date", date},
                    {"X-Zov-Content-Sha256", contentSha},
                    {"Authorization", "ZOV-HMAC-SHA256 " + signature}},
                   body);
    }

    // Lists every file under the data folder except the objects tree and paths containing
    // "/service.db", which also covers database files with that name as a prefix.
    QStringList filesOutsideObjects() const {
        QStringList out;
        QDirIterator it(service_.dataDir(), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            if (!f.startsWith(service_.dataDir() + "/objects/") && !f.contains("/service.db"))
                out << f;
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase();
    void signedPutThenGetGivesTheBytesBack();
    void anotherUsersObjectsAreOutOfReach();
    void hostileKeysAreRefused_data();
    void hostileKeysAreRefused();
    void badlySignedRequestsAreRefused_data();
    void badlySignedRequestsAreRefused();
    void expiredCredentialsAreRefused();
};

void TstServiceStore::initTestCase() {
    QString error;
    // If the service cannot start, every test in the class fails.
    QVERIFY2(service_.start(&error), qPrintable(error));
    a_ = service_.registerAndSignIn(QStringLiteral("13600000001"), QStringLiteral("pw"), &error);
    b_ = service_.registerAndSignIn(QStringLiteral("13600000002"), QStringLiteral("pw"), &error);
    // Both sign-ins share one error string; an empty answer from either fails the setup.
    QVERIFY2(!a_.isEmpty() && !b_.isEmpty(), qPrintable(error));
}

void TstServiceStore::signedPutThenGetGivesTheBytesBack() {
    const Triple t = credentials(service_, a_);
    QVERIFY(!t.keyId.isEmpty() && !t.secret.isEmpty() && !t.token.isEmpty());
    QByteArray body(3 * 1024 * 1024 + 7, '\0');  // above the request cap of 2 MiB
    // Since 31 is odd, i * 31 truncated to a byte cycles through all 256 values, so a lost or
    // shifted chunk changes the bytes.
    for (int i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 31);
    const QByteArray key = "draft/2026/12/15/0123456789abcdef0123456789abcdef.zov";
    QCOMPARE(signedRequest(service_, t, "PUT", key, body).status, 200);
    const Answer got = signedRequest(service_, t, "GET", key);
    QCOMPARE(got.status, 200);
    // The sizes are compared first, so a length mismatch is reported before the byte compare.
    QCOMPARE(got.body.size(), body.size());
    QVERIFY(got.body == body);
    // Stored again: the new bytes replace the old.
    QCOMPARE(signedRequest(service_, t, "PUT", key, "second").status, 200);
    QCOMPARE(signedRequest(service_, t, "GET", key).body, QByteArray("second"));
    // An absent but well-formed key gives 404, not the 400 for bad keys.
    QCOMPARE(signedRequest(service_, t, "GET", "draft/none.zov").status, 404);
}

void TstServiceStore::anotherUsersObjectsAreOutOfReach() {
    const Triple ta = credentials(service_, a_);
    const Triple tb = credentials(service_, b_);
    const QByteArray key = "work/2026/12/15/mine.jpg";
    QCOMPARE(signedRequest(service_, ta, "PUT", key, "A's picture").status, 200);
    // B's credentials name B's prefix only: A's object is not there, and B's
    // own object of the same key leaves A's alone.
    QCOMPARE(signedRequest(service_, tb, "GET", key).status, 404);
    QCOMPARE(signedRequest(service_, tb, "PUT", key, "B's picture").status, 200);
    QCOMPARE(signedRequest(service_, ta, "GET", key).body, QByteArray("A's picture"));
    QCOMPARE(signedRequest(service_, tb, "GET", key).body, QByteArray("B's picture"));
    // Naming A's folder from B's prefix leads nowhere either.
    const QByteArray aFolder = "u" + QByteArray::number(ServiceProcess::idOf(a_));
    // The ".." segment is refused with 400, so the lookup never reaches A's folder.
    QCOMPARE(signedRequest(service_, tb, "GET", "../" + aFolder + "/" + key).status, 400);
    // A's key id with B's secret and token is no signature at all.
    QCOMPARE(signedRequest(service_, {ta.keyId, tb.secret, tb.token}, "GET", key).status, 403);
}

void TstServiceStore::hostileKeysAreRefused_data() {
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("parent segment") << QByteArray("../../../escape.txt");
    QTest::newRow("parent inside") << QByteArray("draft/../../escape.txt");
    QTest::newRow("dot segment") << QByteArray("draft/./x.zov");
    QTest::newRow("absolute") << QByteArray("/tmp/escape.txt");
    QTest::newRow("backslash") << QByteArray("draft\\..\\..\\escape.txt");
    QTest::newRow("empty segment") << QByteArray("draft//x.zov");
    QTest::newRow("trailing slash") << QByteArray("draft/");
    // raw sends this undecoded, so the server sees the percent signs themselves.
    QTest::newRow("percent-encoded dots") << QByteArray("%2e%2e/escape.txt");
    QTest::newRow("hidden name") << QByteArray(".escape");
    QTest::newRow("too long") << QByteArray(513, 'k');
    // An empty key puts the bare "/store/" on the wire.
    QTest::newRow("empty") << QByteArray();
}

void TstServiceStore::hostileKeysAreRefused() {
    QFETCH(QByteArray, key);
    const Triple t = credentials(service_, a_);
    QCOMPARE(signedRequest(service_, t, "PUT", key, "escaped").status, 400);
    QCOMPARE(signedRequest(service_, t, "GET", key).status, 400);
    // A refused PUT must leave no file anywhere in the data folder outside the objects tree.
    QCOMPARE(filesOutsideObjects(), QStringList());
    // Also checks that nothing landed in the system temp folder the absolute and parent keys aim
    // at.
    QVERIFY(!QFile::exists(QDir::tempPath() + "/escape.txt"));
}

void TstServiceStore::badlySignedRequestsAreRefused_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("status");
    // A request with no auth headers gets 401, a failed signature check 403, and a body that does
    // not match its signed hash 400.
    QTest::newRow("no signature at all") << "unsigned" << 401;
    QTest::newRow("wrong secret") << "secret" << 403;
    QTest::newRow("wrong security token") << "token" << 403;
    QTest::newRow("unknown key id") << "keyId" << 403;
    QTest::newRow("date an hour old") << "stale" << 403;
    QTest::newRow("body not the one signed") << "body" << 400;
}

void TstServiceStore::badlySignedRequestsAreRefused() {
    QFETCH(QString, fault);
    QFETCH(int, status);
    Triple t = credentials(service_, a_);
    const QByteArray key = "pc/2026/12/15/report.jpg";
    Answer a;
    if (fault == "unsigned")
        a = raw(service_, "PUT", key, {}, "x");
    else if (fault == "stale")
        a = signedRequest(service_, t, "PUT", key, "x", -3600);
    else if (fault == "body")
        a = signedRequest(service_, t, "PUT", key, "x", 0, "y");
    else {
        (fault == "secret" ? t.secret : fault == "token" ? t.token : t.keyId) += "0";
        a = signedRequest(service_, t, "PUT", key, "x");
    }
    QCOMPARE(a.status, status);
    // With fresh credentials the key is still absent, so no refused PUT stored anything.
    QCOMPARE(signedRequest(service_, credentials(service_, a_), "GET", key).status, 404);
}

void TstServiceStore::expiredCredentialsAreRefused() {
    ServiceProcess shortLived;
    QString error;
    // With a lifetime argument of 1, the 2.1-second wait below outlasts the credentials.
    QVERIFY2(shortLived.start(&error, {QStringLiteral("--sts-lifetime"), QStringLiteral("1")}),
             qPrintable(error));
    const QJsonObject user =
        shortLived.registerAndSignIn(QStringLiteral("13600000011"), QStringLiteral("pw"), &error);
    QVERIFY2(!user.isEmpty(), qPrintable(error));
    const Triple t = credentials(shortLived, user);
    QTest::qWait(2100);
    // Expired credentials give 403, like any failed signature check.
    QCOMPARE(signedRequest(shortLived, t, "PUT", "draft/late.zov", "late").status, 403);
    // Fresh credentials work again.
    QCOMPARE(
        signedRequest(shortLived, credentials(shortLived, user), "PUT", "draft/late.zov", "late")
            .status,
        200);
}

// QTcpSocket's waits run under a QCoreApplication, which this macro creates; the storage tests
// need none and use the appless form.
QTEST_GUILESS_MAIN(TstServiceStore)
#include "tst_service_store.moc"
