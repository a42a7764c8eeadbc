// The files the service hands out by plain GET: the update record's installer
// with its SHA-256, and the signed, expiring addresses of cloud draft objects,
// which reach only the objects of the user they were made for.
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include "support/service_process.h"

namespace {

// A plain GET: (HTTP status, body).
QPair<int, QByteArray> fetch(const QString& url) {
    // Runs the GET to completion with a local manager and event loop, so callers get a plain
    // result. The status comes from the reply attribute, so a reply with no HTTP status (such as a
    // refused connection) yields 0. The reply is deleted directly because the loop only returns
    // after finished.
    QNetworkAccessManager net;
    QNetworkReply* reply = net.get(QNetworkRequest(QUrl(url)));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    delete reply;
    return {status, body};
}

// Creates the parent folders first, so nested paths such as updates/… and objects/u<id>/… can be
// written into an empty temporary folder. Returns true only when the open succeeds and every byte
// is written.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

// One service process serves every test function. initTestCase writes the seed files into the
// temporary folder before starting it, because the service reads that folder when it starts;
// cleanupTestCase deletes it.
class TstServiceCloudFiles : public QObject {
    Q_OBJECT
    QTemporaryDir data_;
    ServiceProcess* service_ = nullptr;
    // The expected installer bytes: compared with what the service serves and hashed for the
    // expected update_sha256.
    const QByteArray installer_ = "#!/bin/sh\necho installer\n";

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(writeFile(data_.filePath("updates/zov-setup-1.2.1"), installer_));
        // The seed's update_url is a bare path; the update test expects the service to return it
        // prefixed with baseUrl.
        QVERIFY(writeFile(data_.filePath("seed.json"), R"({"update": {
            "update_ver_code": "121", "update_ver_name": "1.2.1", "update_content": "",
            "update_url": "/index.php/api/update/file?name=zov-setup-1.2.1",
            "update_force": false, "update_show_ignore": true}})"));
        service_ = new ServiceProcess(data_.path());
        QString error;
        QVERIFY2(service_->start(&error), qPrintable(error));
    }
    void cleanupTestCase() { delete service_; }

    // The update record must carry the absolute URL and the lowercase hex SHA-256 of the installer
    // bytes, and that URL must then serve exactly those bytes with status 200.
    void updateRecordNamesServedInstaller() {
        ServiceItems items;
        ServiceProcess::addCommonFields(items);
        const QJsonObject r = service_->get("/index.php/api/update/checkUpdate", items);
        const QString url = r.value("update_url").toString();
        QCOMPARE(url, service_->baseUrl() + "/index.php/api/update/file?name=zov-setup-1.2.1");
        QCOMPARE(r.value("update_sha256").toString(),
                 QString::fromLatin1(
                     QCryptographicHash::hash(installer_, QCryptographicHash::Sha256).toHex()));
        const auto got = fetch(url);
        QCOMPARE(got.first, 200);
        QCOMPARE(got.second, installer_);
    }

    // Every row must give 404. The rows cover a step out of the updates folder, plain or
    // percent-encoded, a dot name, an absent file and an empty name. The encoded row is appended
    // raw to the URL, so the service receives the escapes themselves.
    void updateFileNames_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << "../seed.json";
        QTest::newRow("encoded parent") << "%2E%2E%2Fseed.json";
        QTest::newRow("hidden") << ".hidden";
        QTest::newRow("missing") << "nothing";
        QTest::newRow("empty") << "";
    }
    void updateFileNames() {
        QFETCH(QString, name);
        // The hidden file exists, so the 404 for that row comes from the name rule and not from a
        // missing file. Rewriting it in each row only overwrites the same byte.
        QVERIFY(writeFile(data_.filePath("updates/.hidden"), "x"));
        QCOMPARE(fetch(service_->baseUrl() + "/index.php/api/update/file?name=" + name).first, 404);
    }

    // Both users get an object under the same key, each in their own objects/u<id> folder with
    // different contents. The signed address made for the owner must serve the owner's bytes, not
    // the other user's.
    void draftObjectAddresses() {
        QString error;
        const QJsonObject owner = service_->registerAndSignIn("13400000001", "pw-a", &error);
        const QJsonObject other = service_->registerAndSignIn("13400000002", "pw-b", &error);
        QVERIFY2(!owner.isEmpty() && !other.isEmpty(), qPrintable(error));
        const QString key = "draft/2026/01/02/abc.zov";
        QVERIFY(writeFile(
            data_.filePath("objects/u" + QString::number(ServiceProcess::idOf(owner)) + "/" + key),
            "package bytes"));
        QVERIFY(writeFile(
            data_.filePath("objects/u" + QString::number(ServiceProcess::idOf(other)) + "/" + key),
            "someone else's"));
        // coverUrl "../x" is not taken as an object key, so the listed draft carries an empty
        // coverUrl.
        ServiceItems items{{"uuid", "abc"},      {"name", "n"},       {"fileUrl", key},
                           {"coverUrl", "../x"}, {"coverWidth", "1"}, {"coverHeight", "1"}};
        ServiceProcess::addCommonFields(items, owner);
        QCOMPARE(service_->post("/index.php/api/draft/syncDraft", items).value("status").toInt(),
                 1);
        ServiceItems list;
        ServiceProcess::addCommonFields(list, owner);
        const QJsonObject draft = service_->get("/index.php/api/draft/getDraft", list)
                                      .value("data")
                                      .toArray()
                                      .first()
                                      .toObject();
        const QString url = draft.value("fileUrl").toString();
        QVERIFY(url.startsWith(service_->baseUrl() + "/index.php/api/draft/object?"));
        QCOMPARE(draft.value("coverUrl").toString(), QString());  // not an object key
        QCOMPARE(fetch(url), qMakePair(200, QByteArray("package bytes")));

        // Another user's id, another key or a changed expiry breaks the signature.
        QUrl changed(url);
        QUrlQuery q(changed);
        const QString otherId = QString::number(ServiceProcess::idOf(other));
        // Each pass starts from the unedited query q, so exactly one of u, k, e or s differs from
        // the signed address. The expiry is moved one unit later and the signature is replaced by
        // 64 'a' characters. setQuery replaces the whole query, so the reused QUrl carries no
        // earlier edit.
        for (const auto& [item, value] : QList<QPair<QString, QString>>{
                 {"u", otherId},
                 {"k", "draft/2026/01/02/abd.zov"},
                 {"e", QString::number(q.queryItemValue("e").toLongLong() + 1)},
                 {"s", QString(64, 'a')}}) {
            QUrlQuery edited = q;
            edited.removeQueryItem(item);
            edited.addQueryItem(item, value);
            changed.setQuery(edited);
            QCOMPARE(fetch(changed.toString()).first, 403);
        }
    }
};

QTEST_MAIN(TstServiceCloudFiles)
#include "tst_service_cloud_files.moc"
