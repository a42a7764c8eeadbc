/*
 * Unit tests for the payload reader: FindPayload's search for the marker, InstallThread's
 * extraction of the archive behind it, and CreateDirectoryChain. Archives and installer files are
 * built in memory with TestArchive and installerBytes and written under one temporary folder with
 * numbered names. extract() runs the worker directly and records its signals in a Run. The cases
 * cover the marker's position rules, trailing bytes, empty and missing payloads, progress,
 * overwriting, names or links escaping the target, and a write failure forced by a file size
 * limit.
 */
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <csignal>

#include "payload_fixture.h"
#include "setup/payload.h"

class TestSetupPayload : public QObject {
    Q_OBJECT

    struct Run {
        // range keeps the last rangeChanged pair; steps keeps every stepped value in emission
        // order.
        QList<int> range;
        QList<int> steps;
        bool done = false;
        bool failed = false;
        int code = 0;
        QString detail;
    };

    // The worker on the test's thread, its reports recorded in order.
    Run extract(const QString& installer, const QString& folder) {
        // The lambdas capture run by reference, which stays valid because the worker is destroyed
        // before run is returned.
        InstallThread worker(installer, folder);
        Run run;
        connect(&worker, &InstallThread::rangeChanged, [&](int lo, int hi) {
            run.range = {lo, hi};
        });
        connect(&worker, &InstallThread::stepped, [&](int v) { run.steps << v; });
        connect(&worker, &InstallThread::done, [&] { run.done = true; });
        connect(&worker, &InstallThread::failed, [&](int code, const QString& detail) {
            run.failed = true;
            run.code = code;
            run.detail = detail;
        });
        worker.extract();
        return run;
    }

    QTemporaryDir tmp_;

    // The static counter gives every call a new file name, so rows of a data-driven test do not
    // overwrite one another; tmp_ lives as long as the test object.
    QString installer(const QByteArray& bytes) {
        static int n = 0;
        const QString path = tmp_.filePath(QStringLiteral("setup%1").arg(++n));
        writeFile(path, bytes);
        return path;
    }
    QString folder() {
        static int n = 0;
        const QString path = tmp_.filePath(QStringLiteral("install%1").arg(++n));
        QDir().mkpath(path);
        return path;
    }

private Q_SLOTS:
    // The marker counts only at the scan start or a multiple of 64 past it. Start plus 192 (three
    // steps) is found, while plus 32 or plus 1 is not, nor is anything before the start. A marker
    // with no byte after it is not found either.
    void findsMarkerOnlyOnItsGrid_data() {
        QTest::addColumn<qint64>("markerAt");
        QTest::addColumn<int>("after");  // bytes after the marker
        QTest::addColumn<bool>("found");
        const qint64 mib = kPayloadScanStart;
        QTest::newRow("at 1 MiB") << mib << 100 << true;
        QTest::newRow("at 1 MiB + 3 * 64") << mib + 192 << 100 << true;
        QTest::newRow("one byte after it") << mib << 1 << true;
        QTest::newRow("off the grid by 32") << mib + 32 << 100 << false;
        QTest::newRow("off the grid by 1") << mib + 1 << 100 << false;
        QTest::newRow("before 1 MiB") << mib - 64 << 100 << false;
        QTest::newRow("file of 1 MiB + 64 bytes") << mib << 0 << false;
    }
    void findsMarkerOnlyOnItsGrid() {
        QFETCH(qint64, markerAt);
        QFETCH(int, after);
        QFETCH(bool, found);
        QByteArray file(int(markerAt), 'x');
        file.append(payloadMarker());
        file.append(QByteArray(after, 'y'));
        quint64 remaining = 0;
        const uchar* base = reinterpret_cast<const uchar*>(file.constData());
        const uchar* at = FindPayload(base, quint64(file.size()), &remaining);
        QCOMPARE(at != nullptr, found);
        if (found) {
            // The result points just past the marker, and remaining counts what follows it, 100 in
            // the first row.
            QCOMPARE(at, base + markerAt + kPayloadMarkerSize);
            QCOMPARE(remaining, quint64(after));
        }
    }

    // A file ending right at the marker's end yields null, and so does a null buffer of size 0.
    void findsNothingInShortFiles() {
        const QByteArray marker = payloadMarker();
        QByteArray small(int(kPayloadScanStart + kPayloadMarkerSize), 'x');
        small.replace(int(kPayloadScanStart), kPayloadMarkerSize, marker);
        quint64 remaining = 0;
        QVERIFY(!FindPayload(reinterpret_cast<const uchar*>(small.constData()),
                             quint64(small.size()), &remaining));
        QVERIFY(!FindPayload(nullptr, 0, &remaining));
    }

    // Bytes appended after the archive: 60,000 still open and 70,000 do not, so the limit lies
    // between them.
    void trailingBlockLimit_data() {
        QTest::addColumn<int>("trailing");
        QTest::addColumn<bool>("opens");
        QTest::newRow("none") << 0 << true;
        QTest::newRow("60,000 bytes") << 60000 << true;
        QTest::newRow("70,000 bytes") << 70000 << false;
    }
    void trailingBlockLimit() {
        QFETCH(int, trailing);
        QFETCH(bool, opens);
        const QByteArray archive = TestArchive().file(QStringLiteral("a.txt"), "alpha").bytes();
        const QString dir = folder();
        const Run run =
            extract(installer(installerBytes(archive, kPayloadScanStart, trailing)), dir);
        QCOMPARE(run.done, opens);
        QCOMPARE(run.failed, !opens);
        // The file exists exactly when extraction succeeds, so a rejected file writes nothing.
        QCOMPARE(QFile::exists(dir + QStringLiteral("/a.txt")), opens);
    }

    void emptyArchiveIsDoneAtOnce() {
        const Run run = extract(installer(installerBytes(TestArchive().bytes())), folder());
        QVERIFY2(run.done, qPrintable(run.detail));
        QVERIFY(!run.failed);
        // With no entries, neither a range nor any step is reported before done.
        QVERIFY(run.range.isEmpty());
        QVERIFY(run.steps.isEmpty());
    }

    void noPayloadIsAnError() {
        // 2 MiB of one byte value, with no marker anywhere.
        const Run run = extract(installer(QByteArray(2 * 1024 * 1024, 'q')), folder());
        QVERIFY(run.failed);
        QVERIFY(!run.done);
    }

    void writesTreeWithProgress() {
        TestArchive archive;
        archive
            .folder(QStringLiteral("a/b/"))  // its parent "a/" has no entry
            .file(QStringLiteral("a/b/c.txt"), "see")
            .folder(QStringLiteral("icons/"))
            .file(QStringLiteral("icons/file.png"), QByteArray(50000, 'p'))
            .file(QStringLiteral("zov"), "program");
        const QString dir = folder();
        // The marker sits 640 bytes (ten grid steps) past the scan start, and the target folder
        // carries a trailing slash.
        const Run run = extract(installer(installerBytes(archive.bytes(), kPayloadScanStart + 640)),
                                dir + QStringLiteral("/"));
        QVERIFY2(run.done, qPrintable(run.detail));
        // Five entries give range 0 to 5 and steps 0 through 5: one report before any entry, then
        // one per entry.
        QCOMPARE(run.range, (QList<int>{0, 5}));
        QCOMPARE(run.steps, (QList<int>{0, 1, 2, 3, 4, 5}));
        // a/b exists even though the archive has no "a/" entry, so missing parents are created.
        QVERIFY(QFileInfo(dir + QStringLiteral("/a/b")).isDir());
        QFile c(dir + QStringLiteral("/a/b/c.txt"));
        QVERIFY(c.open(QIODevice::ReadOnly));
        QCOMPARE(c.readAll(), QByteArray("see"));
        QCOMPARE(QFileInfo(dir + QStringLiteral("/icons/file.png")).size(), qint64(50000));
    }

    void replacesFilesAndKeepsOthers() {
        const QString dir = folder();
        // Longer than the new content, so reading back exactly "new" shows the file was truncated,
        // not written over in place.
        QVERIFY(writeFile(dir + QStringLiteral("/zov"), "old program, longer than the new"));
        QVERIFY(writeFile(dir + QStringLiteral("/mine.txt"), "user file"));
        const QByteArray archive = TestArchive().file(QStringLiteral("zov"), "new").bytes();
        QVERIFY(extract(installer(installerBytes(archive)), dir).done);
        QFile zov(dir + QStringLiteral("/zov"));
        QVERIFY(zov.open(QIODevice::ReadOnly));
        QCOMPARE(zov.readAll(), QByteArray("new"));
        QVERIFY(QFile::exists(dir + QStringLiteral("/mine.txt")));
    }

    void refusesHostileEntries_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("link");
        QTest::newRow("absolute") << QStringLiteral("%OUT%/evil.txt") << false;
        QTest::newRow("parent") << QStringLiteral("../evil.txt") << false;
        QTest::newRow("parent inside") << QStringLiteral("icons/../../evil.txt") << false;
        QTest::newRow("backslash") << QStringLiteral("..\\evil.txt") << false;
        QTest::newRow("link") << QStringLiteral("icons") << true;
    }
    void refusesHostileEntries() {
        QFETCH(QString, name);
        QFETCH(bool, link);
        const QString outside = folder();
        // %OUT% becomes another temporary folder, making the name absolute.
        name.replace(QStringLiteral("%OUT%"), outside);
        TestArchive archive;
        archive.file(QStringLiteral("first.txt"), "ok");
        if (link) {
            // An entry named icons that is a link to the outside folder, followed by a file
            // written through it.
            archive.link(name, outside.toUtf8()).file(name + QStringLiteral("/evil.txt"), "x");
        } else {
            archive.file(name, "x");
        }
        // A subfolder, so a "../evil.txt" that escaped would land in its parent, which is checked
        // below.
        const QString dir = folder() + QStringLiteral("/inner");
        QDir().mkpath(dir);
        const Run run = extract(installer(installerBytes(archive.bytes())), dir);
        QVERIFY(run.failed);
        QVERIFY(!run.done);
        // Nothing is written, not even the harmless entry before it.
        QVERIFY(QDir(dir).isEmpty());
        QVERIFY(!QFile::exists(outside + QStringLiteral("/evil.txt")));
        QVERIFY(!QFile::exists(QFileInfo(dir).absolutePath() + QStringLiteral("/evil.txt")));
    }

    void linkInInstallFolderIsNotFollowed() {
        const QString outside = folder();
        const QString dir = folder();
        QVERIFY(QFile::link(outside, dir + QStringLiteral("/icons")));
        // A dangling link, whose target must not come into being when zov is extracted.
        QVERIFY(QFile::link(outside + QStringLiteral("/target.txt"), dir + QStringLiteral("/zov")));
        const QByteArray archive = TestArchive().file(QStringLiteral("zov"), "program").bytes();
        QVERIFY(extract(installer(installerBytes(archive)), dir).done);
        // The link named like an entry is replaced by the file, its target untouched.
        QVERIFY(!QFileInfo(dir + QStringLiteral("/zov")).isSymLink());
        QVERIFY(!QFile::exists(outside + QStringLiteral("/target.txt")));

        const QByteArray through =
            TestArchive().file(QStringLiteral("icons/file.png"), "picture").bytes();
        // Writing through the pre-existing icons link must fail instead of following it.
        const Run run = extract(installer(installerBytes(through)), dir);
        QVERIFY(run.failed);
        QVERIFY(!QFile::exists(outside + QStringLiteral("/file.png")));
    }

    void fullDiskIsReported() {
        const QByteArray archive = TestArchive()
                                       .file(QStringLiteral("small.txt"), "s")
                                       .file(QStringLiteral("big.bin"), QByteArray(1 << 20, 'b'))
                                       .bytes();
        const QString setup = installer(installerBytes(archive));
        const QString dir = folder();
        // A file size limit makes writes past it fail as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit old;
        getrlimit(RLIMIT_FSIZE, &old);
        struct rlimit limit = old;
        // 256 KiB is above small.txt but below big.bin's 1 MiB.
        limit.rlim_cur = 256 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        const Run run = extract(setup, dir);
        // Restored before any check can return early and leave the limit in place.
        setrlimit(RLIMIT_FSIZE, &old);
        QVERIFY(run.failed);
        QVERIFY(!run.done);
        QCOMPARE(run.code, EFBIG);
        // The partly written big.bin does not remain after the failure.
        QVERIFY(!QFile::exists(dir + QStringLiteral("/big.bin")));
    }

    void chainCreatesUpToLastSlash() {
        const QString base = folder();
        // Creates folders only up to the last slash: "Apps/New" makes Apps, and "Apps/New/" then
        // makes New.
        CreateDirectoryChain(base + QStringLiteral("/Apps/New"));
        QVERIFY(QFileInfo(base + QStringLiteral("/Apps")).isDir());
        QVERIFY(!QFileInfo::exists(base + QStringLiteral("/Apps/New")));
        CreateDirectoryChain(base + QStringLiteral("/Apps/New/"));
        QVERIFY(QFileInfo(base + QStringLiteral("/Apps/New")).isDir());
    }
};

// Runs without a GUI application, since no widgets are used here.
QTEST_GUILESS_MAIN(TestSetupPayload)
#include "tst_setup_payload.moc"
