// The object-storage uploader against the real service: the adapter library
// from the program's folder does the signed transfers into the store.

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "online/object_uploader.h"
#include "online/zov_api.h"
#include "support/service_process.h"

namespace {

// One emission of uploadProcess, its five arguments kept in order. The batches test reads them as
// bytes sent so far, the total bytes of all files, files stored, files refused and the file count.
struct Progress {
    int uploaded, total, succeeded, failed, count;
};

}  // namespace

// Drives ObjectStoreUploader against a running service process. user_ is filled once in
// initTestCase. credentials() and storedPath() depend on it, so every test function needs
// initTestCase to have passed.
class TestStoreUploader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Starts the service, registers a user and points ZovApi at the service. The last step must
    // come before any uploader is built, because the store's address is derived from that base.
    void initTestCase();
    // Runs after each test function. It clears the library path that adapterMissing sets, so a
    // later test does not inherit the missing adapter.
    void cleanup();
    void emptyListEndsAtOnce();
    void batches_data();
    void batches();
    void adapterMissing();

private:
    // Writes size copies of fill into the temporary folder. Returns an empty string when the file
    // cannot be opened for writing.
    QString writeFile(const QString& name, int size, char fill);
    QString storedPath(const QString& key) const;
    QStringList credentials() const;

    QTemporaryDir dir_;
    ServiceProcess service_;
    QJsonObject user_;
};

void TestStoreUploader::initTestCase() {
    QVERIFY(dir_.isValid());
    QString error;
    QVERIFY2(service_.start(&error), qPrintable(error));
    user_ =
        service_.registerAndSignIn(QStringLiteral("13800000071"), QStringLiteral("secret"), &error);
    QVERIFY2(!user_.isEmpty(), qPrintable(error));
    // The store's address follows from the service's, as in the program.
    ZovApi::setServiceBase(service_.baseUrl());
}

void TestStoreUploader::cleanup() {
    ObjectStoreUploader::setLibraryPath(QString());
}

QString TestStoreUploader::writeFile(const QString& name, int size, char fill) {
    const QString path = dir_.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(QByteArray(size, fill));
    return path;
}

// Where the service keeps a stored object: its data folder, then objects/u<user id>/<key>. The
// tests read the result straight from disk, not through the API.
QString TestStoreUploader::storedPath(const QString& key) const {
    return service_.dataDir() +
           QStringLiteral("/objects/u%1/%2").arg(ServiceProcess::idOf(user_)).arg(key);
}

// Asks the service for temporary store access with the signed-in user's common fields. Returns key
// id, secret and token in the order the uploader's constructor takes them. A field missing from
// the reply comes back as an empty string.
QStringList TestStoreUploader::credentials() const {
    ServiceItems items;
    ServiceProcess::addCommonFields(items, user_);
    const QJsonObject reply = service_.get(QStringLiteral("/index.php/api/sts/getAccessId"), items);
    return {reply.value(QStringLiteral("AccessKeyId")).toString(),
            reply.value(QStringLiteral("AccessKeySecret")).toString(),
            reply.value(QStringLiteral("SecurityToken")).toString()};
}

// With no files queued, uploadOver fires during startUpload itself with (0, 0). That is why the
// spy is checked without waiting.
void TestStoreUploader::emptyListEndsAtOnce() {
    const QStringList c = credentials();
    ObjectStoreUploader uploader(c[0], c[1], c[2]);
    QSignalSpy over(&uploader, &ObjectUploader::uploadOver);
    uploader.startUpload();
    QCOMPARE(over.size(), 1);  // before startUpload returned
    QCOMPARE(over[0][0].toInt(), 0);
    QCOMPARE(over[0][1].toInt(), 0);
    QVERIFY(!uploader.isRunning());
}

// Two files, one of them refused by the store (a key it does not accept):
// the other is stored, and the progress during the second file starts from
// what the first one stored.
void TestStoreUploader::batches_data() {
    // Which of the two files gets the key the store refuses.
    QTest::addColumn<bool>("firstRefused");
    QTest::newRow("second refused") << false;
    QTest::newRow("first refused") << true;
}

void TestStoreUploader::batches() {
    QFETCH(bool, firstRefused);
    const int size1 = 300 * 1024;
    const int size2 = 200 * 1024;
    // Spaces become dashes so each row uses its own file names and keys, for example "first
    // refused" becomes "first-refused".
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    // Names beyond ASCII reach the adapter in the local 8-bit encoding.
    const QString file1 = writeFile(tag + QStringLiteral("-画稿1.bin"), size1, 'a');
    const QString file2 = writeFile(tag + QStringLiteral("-画稿2.bin"), size2, 'b');
    const QString good = QStringLiteral("pc/2026/12/15/%1.jpg").arg(tag);
    // The leading dot gives a hidden name that the store does not accept.
    const QString refused = QStringLiteral("pc/2026/12/15/.%1.jpg").arg(tag);  // hidden name

    const QStringList c = credentials();
    ObjectStoreUploader uploader(c[0], c[1], c[2]);
    uploader.addFile(file1, firstRefused ? refused : good);
    uploader.addFile(file2, firstRefused ? good : refused);
    QList<Progress> progress;
    connect(&uploader, &ObjectStoreUploader::uploadProcess, this,
            [&](int u, int t, int s, int f, int n) {
                progress.append({u, t, s, f, n});
            });
    QSignalSpy over(&uploader, &ObjectUploader::uploadOver);
    uploader.startUpload();
    // The first two arguments of uploadOver are compared to 1 and 1: one file stored, one refused.
    QVERIFY(over.wait(20000));
    QCOMPARE(over[0][0].toInt(), 1);
    QCOMPARE(over[0][1].toInt(), 1);
    QVERIFY(!uploader.isRunning());

    QFile stored(storedPath(good));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    // The stored object holds the bytes of whichever file got the accepted key: 204800 'b's when
    // the first was refused, 307200 'a's otherwise.
    QCOMPARE(stored.readAll(), QByteArray(firstRefused ? size2 : size1, firstRefused ? 'b' : 'a'));
    QVERIFY(!QFile::exists(storedPath(refused)));

    // Progress during the second file: the first file's stored bytes (none
    // when it was refused) plus what of the second was sent so far.
    const int base = firstRefused ? 0 : size1;
    // Keeps the emissions made while exactly one file has finished, that is, while the second file
    // is being sent.
    QList<Progress> second;
    for (const Progress& p : progress) {
        QCOMPARE(p.total, size1 + size2);
        QCOMPARE(p.count, 2);
        if (p.succeeded + p.failed == 1)
            second.append(p);
    }
    QVERIFY(!second.isEmpty());
    for (int i = 0; i < second.size(); ++i) {
        QVERIFY(second[i].uploaded > base && second[i].uploaded <= base + size2);
        if (i > 0)
            QVERIFY(second[i].uploaded >= second[i - 1].uploaded);
    }
    // The last emission reaches the full count: 307200 + 204800 = 512000 when the first file was
    // stored, 204800 when it was refused.
    QCOMPARE(second.last().uploaded, base + size2);
    // The secret only signed the requests.
    QVERIFY(!service_.log().contains(c[1]));
}

// Points the uploader at an adapter file that does not exist. Both queued uploads fail with (0, 2)
// and no progress is emitted. A direct uploadOne also returns false, and nothing reaches the
// store.
void TestStoreUploader::adapterMissing() {
    ObjectStoreUploader::setLibraryPath(dir_.filePath(QStringLiteral("nowhere/libQuillbridge.so")));
    const QString file = writeFile(QStringLiteral("m.bin"), 1000, 'm');
    const QStringList c = credentials();
    ObjectStoreUploader uploader(c[0], c[1], c[2]);
    uploader.addFile(file, QStringLiteral("pc/2026/12/15/missing1.jpg"));
    uploader.addFile(file, QStringLiteral("pc/2026/12/15/missing2.jpg"));
    QSignalSpy progress(&uploader, &ObjectStoreUploader::uploadProcess);
    QSignalSpy over(&uploader, &ObjectUploader::uploadOver);
    uploader.startUpload();
    QVERIFY(over.wait(10000));
    QCOMPARE(over[0][0].toInt(), 0);
    QCOMPARE(over[0][1].toInt(), 2);
    QCOMPARE(progress.size(), 0);
    QVERIFY(!uploader.uploadOne(file, QStringLiteral("pc/2026/12/15/missing3.jpg")));
    QVERIFY(!QFile::exists(storedPath(QStringLiteral("pc/2026/12/15/missing1.jpg"))));
}

// The uploader needs an event loop for its signals but no windows.
QTEST_GUILESS_MAIN(TestStoreUploader)
#include "tst_store_uploader.moc"
