/*
 * Tests exporting a draft to a single package document and importing it back, through
 * exportPackage, importPackage, importPackageSimple and loadDraftData. As byteExample shows, a
 * package is a 200-byte header, then the member files, then a serialized ExportDraftInfo index
 * holding each member's path, offset and length; a package may also arrive inside a zip archive.
 * On import, a matcher installed in initTestCase picks the destination folder and records the key
 * and path it was shown. expectRefused checks that a refused document gives the exact message and
 * leaves no destination, no extraction folder and no changed file outside. The export tests check
 * that a failed or killed save still leaves one whole document.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <climits>
#include <thread>

#include "engine/history/draft_data.h"
#include "engine/history/draft_package.h"
#include "engine/history/layer_data_file.h"
#include "package_fixture.h"
#include "support/fresh_data_home.h"

namespace {

// Fixed identifiers used as member names under layers/ and photos/.
const QString kLayerId = QStringLiteral("6f1c2a4e-3b7d-4c1e-9a2b-0d5e6f7a8b9c");
const QString kPhotoId = QStringLiteral("0b8d5f3c-1111-4c1e-9a2b-0d5e6f7a8b9c");

// Bytes in the files below `folder`, links not followed.
qint64 bytesUnder(const QString& folder) {
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Links are skipped, so a link to a large outside file does not count toward the folder's
        // size.
        if (!it.fileInfo().isSymLink()) {
            total += it.fileInfo().size();
        }
    }
    return total;
}

// Watches a folder from another thread while it lives and keeps the most
// bytes it ever held.
class FolderGrowth {
public:
    explicit FolderGrowth(const QString& folder)
        : watcher_([this, folder]() {
              while (!stop_.load()) {
                  // Polls about once a millisecond, so a rise and fall between two polls is
                  // missed; the result is the largest size actually seen.
                  most_.store(std::max(most_.load(), bytesUnder(folder)));
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          }) {}
    ~FolderGrowth() { stop(); }
    // The destructor calls this again; the joinable check keeps the thread from being joined
    // twice.
    qint64 stop() {
        stop_.store(true);
        if (watcher_.joinable()) {
            watcher_.join();
        }
        return most_.load();
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<qint64> most_{0};
    std::thread watcher_;
};

// Every hostile document is far below this; a zip bomb inflated would not be.
constexpr qint64 kScratchBound = 1 << 20;

// Byte i is seed + 7*i + i/512, truncated to char. For example, filled(3, 1) gives 1, 8, 15, so
// different seeds or sizes give different content.
QByteArray filled(int size, char seed) {
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        b[i] = char(seed + i * 7 + (i >> 9));
    }
    return b;
}

}  // namespace

class TstDraftPackage : public QObject {
    Q_OBJECT
    QTemporaryDir root_;
    // Installed once as the document matcher. A test sets folder before an import and reads calls,
    // lastKey and lastPath afterwards.
    TestDraftMatcher matcher_;
    int counter_ = 0;

    QString at(const QString& rel) const { return root_.filePath(rel); }
    // The counter rises on every call, so each call names a new path; for example, fresh("dst/")
    // gives dst/1 and then dst/2.
    QString fresh(const QString& what) { return at(what + QString::number(++counter_)); }

    // A draft with every kind of member: records, cover, a photo, a layer-data
    // file, textures in a subfolder and a hidden file.
    std::unique_ptr<DraftData> sourceDraft(int layerBytes = 4000) {
        // counter_ + 1 is the number the fresh call below will use, so the draft's name and its
        // folder share that number.
        auto d = DraftData::create(nullptr, "src" + QString::number(counter_ + 1));
        d->setDataPath(fresh("src/"));
        QDir().mkpath(d->dataPath());
        d->info()->set_title("一幅画");
        d->info()->set_savekey("key-1");
        d->info()->set_canvaswidth(64);
        d->info()->set_canvasheight(32);
        writeBytes(d->paintPath(), filled(700, 1));
        writeBytes(d->brushPath(), filled(300, 2));
        writeBytes(d->paintAsPath(), filled(90, 3));
        writeBytes(d->helperPath(), "helper");
        writeBytes(d->coverPath(true), filled(500, 4));
        // cover.jpg sits beside the plain cover; roundTrip shows the export leaves it out.
        writeBytes(d->dataPath() + "/cover.jpg", "old cover");
        // info and tmp_info hold text that is not a record; they are not members, and memberFiles
        // drops them.
        writeBytes(d->infoPath(), "not a member");
        writeBytes(d->tmpInfoPath(), "not a member");
        writeBytes(d->makePhotosPath() + "/" + kPhotoId, filled(321, 5));
        // Rows of 64 pixels at 4 bytes each: the default 4000 bytes gives 4000 / 256 = 15 rows
        // (3840 bytes), and there is never less than one row.
        const int rows = qMax(1, layerBytes / (64 * 4));
        LayerDataFile layer;
        layer.create(LayerDataFile::pathFor(d->layersPath(), kLayerId), {{}, 2, 64, rows, true});
        const QByteArray px = filled(64 * rows * 4, 6);
        layer.writeBlock(px.constData(), px.size(), 0, 0, 64, rows);
        layer.close();
        writeBytes(d->texturesPath() + "/sub/t1.png", filled(77, 7));
        writeBytes(d->texturesPath() + "/.hidden", "h");
        return d;
    }

    // What an import of a draft's package must reproduce: its members.
    static QMap<QString, QByteArray> memberFiles(const QString& dataFolder) {
        // Keys are paths relative to the folder, as the removals show.
        QMap<QString, QByteArray> files = filesUnder(dataFolder);
        files.remove("info");
        files.remove("tmp_info");
        // cover.jpg is dropped only when a plain cover exists, matching which cover the export
        // packs.
        if (files.contains("cover")) {
            files.remove("cover.jpg");
        }
        return files;
    }

    QString saveDocument(DraftData& d, const QString& name) {
        const QString path = at("docs/" + name);
        QDir().mkpath(at("docs"));
        // An empty path means the export failed; roundTrip checks for it.
        if (!exportPackage(path, {&d})) {
            return QString();
        }
        return path;
    }

    // Imports `bytes` as a document; checks the refusal left nothing behind.
    void expectRefused(const QByteArray& bytes, const QString& expectedError) {
        const QString doc = fresh("docs/hostile");
        QVERIFY(writeBytes(doc, bytes));
        matcher_.folder = fresh("dst/");
        matcher_.calls = 0;
        const QString extraction = fresh("extract");
        // A copy of the outside folder's files, compared after the import to show that none
        // changed.
        const QMap<QString, QByteArray> outsideBefore = filesUnder(at("outside"));
        // error starts out non-empty, so an expected empty message shows the import really set it.
        QString error = "unchanged";
        std::vector<std::unique_ptr<DraftData>> drafts;
        qint64 scratchMost = 0;
        {
            // A fault that inflates a bomb after all stops at a few files'
            // worth of bytes instead of filling the disk.
            struct rlimit old;
            ::getrlimit(RLIMIT_FSIZE, &old);
            struct rlimit capped = old;
            // Caps any file this process writes at 16 MiB, or at the existing limit if that is
            // lower. Because initTestCase ignores SIGXFSZ, larger writes fail instead of killing
            // the test.
            capped.rlim_cur = std::min<rlim_t>(old.rlim_cur, rlim_t(16) << 20);
            ::setrlimit(RLIMIT_FSIZE, &capped);
            // The watcher starts before the import and is stopped right after it, so scratchMost
            // is the largest size the extraction folder reached meanwhile.
            FolderGrowth growth(extraction);
            drafts = importPackageSimple(doc, extraction, error);
            scratchMost = growth.stop();
            ::setrlimit(RLIMIT_FSIZE, &old);
        }
        // With the 1 MiB bound, an extraction folder that briefly held several MiB fails the case
        // even if the import refused the document in the end.
        QVERIFY2(
            scratchMost <= kScratchBound,
            qPrintable(QStringLiteral("the scratch folder grew to %1 bytes").arg(scratchMost)));
        QVERIFY(drafts.empty());
        QCOMPARE(error, expectedError);
        QCOMPARE(matcher_.calls, 0);
        // Neither the matcher's folder nor the extraction folder may exist afterwards, and the
        // evil names used by the path cases must not appear at the root.
        QVERIFY(!QFileInfo::exists(matcher_.folder));
        QVERIFY(!QFileInfo::exists(extraction));
        QCOMPARE(filesUnder(at("outside")), outsideBefore);
        QVERIFY(!QFileInfo::exists(at("evil")));
        QVERIFY(!QFileInfo::exists(at("evil.zov")));
    }

    // A small valid package with two members and a folder name; the damaged and refused cases
    // alter copies of it.
    QByteArray goodPackage() {
        ExportDraftInfo index;
        index.set_foldername("f0f0");
        index.set_savekey("k");
        return buildPackage(
            {{"/paint.dat", filled(100, 1)}, {"/layers/" + kLayerId, filled(50, 2)}}, index);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(root_.isValid());
        freshDataHome(root_);
        QDir().mkpath(at("outside"));
        QVERIFY(writeBytes(at("outside/target.txt"), "keep"));
        // The outside file holds "keep", so any write through a link shows up as changed content.
        DocumentDraftMatcher::install(&matcher_);
        // Writes past the file-size cap of expectRefused fail instead.
        ::signal(SIGXFSZ, SIG_IGN);
    }

    // 1000 bytes of members and a 300-byte index make a 1500-byte document.
    void byteExample() {
        auto d = DraftData::create(nullptr, "example");
        d->setDataPath(fresh("src/"));
        QDir().mkpath(d->dataPath());
        writeBytes(d->paintPath(), filled(600, 1));
        writeBytes(d->brushPath(), filled(400, 2));
        QString doc;
        QByteArray bytes;
        // The index is the draft's own record: pad its title to reach 300 bytes.
        for (int i = 0; i < 6; ++i) {
            doc = saveDocument(*d, "example.zov");
            bytes = readBytes(doc);
            const int extra = 300 - int(headerOf(bytes).indexLength);
            if (extra == 0) {
                break;
            }
            // For a negative extra, nothing is appended and the substr below shortens the title by
            // -extra characters.
            d->info()->set_title(d->info()->title() + std::string(qMax(0, extra), 'x'));
            if (extra < 0) {
                d->info()->set_title(
                    d->info()->title().substr(0, d->info()->title().size() + extra));
            }
        }
        // 1500 = 200 header + 400 brush.dat + 600 paint.dat + 300 index.
        QCOMPARE(bytes.size(), 1500);
        QCOMPARE(bytes.left(8), QByteArray("8E9E23DF"));
        // Bytes 8 to 11 read as big-endian 34, the highest version acceptedVersions passes.
        QCOMPARE(bytes.mid(8, 4).toHex(' '), QByteArray("00 00 00 22"));
        const PackageHeader h = headerOf(bytes);
        QCOMPARE(h.fileSize, 1500);
        // indexOffset 1200 = 200 + 400 + 600: the index starts right after the last member.
        QCOMPARE(h.indexOffset, 1200);
        QCOMPARE(h.indexLength, 300);
        // The rest of the header, bytes 36 to 199, is zero.
        QCOMPARE(bytes.mid(36, 164), QByteArray(164, '\0'));
        const ExportDraftInfo index = indexOf(bytes);
        QCOMPARE(index.draftfileinfo_size(), 2);
        // brush.dat comes first at 200, and paint.dat follows at 200 + 400 = 600.
        QCOMPARE(index.draftfileinfo(0).filepath(), std::string("/brush.dat"));
        QCOMPARE(index.draftfileinfo(0).beginbyteindex(), 200);
        QCOMPARE(index.draftfileinfo(1).filepath(), std::string("/paint.dat"));
        QCOMPARE(index.draftfileinfo(1).beginbyteindex(), 600);
        QCOMPARE(bytes.mid(200, 400), filled(400, 2));
        // Nothing is left beside the document or in the data folder.
        QVERIFY(!QFileInfo::exists(doc + ".tmp"));
        // The export writes no info.dat into the data folder and does not put the file list into
        // the draft's own info.
        QVERIFY(!QFileInfo::exists(d->dataPath() + "/info.dat"));
        QCOMPARE(d->info()->draftfileinfo_size(), 0);
    }

    // Export then import gives byte-identical member files in the folder the
    // matcher chose, and the draft's information fields.
    void roundTrip() {
        auto src = sourceDraft();
        const QString doc = saveDocument(*src, "round.zov");
        QVERIFY(!doc.isEmpty());
        const ExportDraftInfo index = indexOf(readBytes(doc));
        QStringList paths;
        for (const auto& e : index.draftfileinfo()) {
            paths << QString::fromStdString(e.filepath());
        }
        // The first six index entries come in this order. The textures follow, including the
        // hidden file and the one in a subfolder, while cover.jpg and info are left out.
        QCOMPARE(paths.mid(0, 6), QStringList({"/brush.dat", "/paint.dat", "/paint_as.dat",
                                               "/helper", "/cover", "/photos/" + kPhotoId}));
        QVERIFY(!paths.contains("/cover.jpg"));
        QVERIFY(!paths.contains("/info"));
        QVERIFY(paths.contains("/textures/.hidden"));
        QVERIFY(paths.contains("/textures/sub/t1.png"));

        matcher_.folder = fresh("dst/");
        QString error = "x";
        // The parent folder id passed to the import ends up in parentfolderid.
        auto drafts = importPackage(doc, fresh("extract"), error, "parent-7");
        QCOMPARE(error, QString());
        QCOMPARE(int(drafts.size()), 1);
        // The matcher was shown the draft's savekey and the document's path.
        QCOMPARE(matcher_.lastKey, QStringLiteral("key-1"));
        QCOMPARE(matcher_.lastPath, doc);
        DraftData& d = *drafts.front();
        QCOMPARE(d.dataPath(), matcher_.folder);
        QCOMPARE(d.folderName(), src->folderName());
        QCOMPARE(QString::fromStdString(d.info()->title()), QStringLiteral("一幅画"));
        QCOMPARE(d.info()->canvaswidth(), 64);
        QCOMPARE(d.info()->parentfolderid(), std::string("parent-7"));
        QCOMPARE(memberFiles(d.dataPath()), memberFiles(src->dataPath()));

        // The written "info" is the new draft's record.
        QString loadError;
        // loadDraftData reads back the info file written into the new folder.
        auto loaded = loadDraftData(d.dataPath(), loadError);
        QVERIFY(loaded);
        QCOMPARE(loaded->folderName(), src->folderName());
        QCOMPARE(loaded->info()->title(), d.info()->title());
        QCOMPARE(loaded->dataPath(), d.dataPath());
    }

    void zipForm() {
        auto src = sourceDraft();
        const QString doc = saveDocument(*src, "for-zip.zov");
        const QString zipPath = fresh("docs/old");
        QVERIFY(writeBytes(
            zipPath, makeZip(fresh("z"), {{"folder/", {}}, {"folder/draft.zov", readBytes(doc)}})));
        matcher_.folder = fresh("dst/");
        const QString extraction = fresh("extract");
        QString error = "x";
        auto drafts = importPackageSimple(zipPath, extraction, error);
        QCOMPARE(error, QString());
        QCOMPARE(int(drafts.size()), 1);
        QCOMPARE(matcher_.lastPath, zipPath);
        QCOMPARE(memberFiles(matcher_.folder), memberFiles(src->dataPath()));
        QVERIFY(!QFileInfo::exists(extraction));
    }

    void damagedMessages_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("error");
        const QByteArray good = goodPackage();
        PackageHeader h = headerOf(good);
        // Version 35 is refused with a version message; acceptedVersions shows that 34, 1 and 0
        // pass.
        h.version = 35;
        QTest::newRow("version 35")
            << withHeader(good, h) << QStringLiteral("版本错误，请升级墨图岛版本后再试");
        // An extra byte, a cut end or a negative file size all give the message ending in 1, so
        // the file's size must match the header's.
        QTest::newRow("one byte appended") << good + "x" << QStringLiteral("损坏的文件1");
        h = headerOf(good);
        // An empty index and a file that is nothing but a header both give the message ending in
        // 3.
        h.indexLength = 0;
        QTest::newRow("index length 0") << withHeader(good, h) << QStringLiteral("损坏的文件3");
        PackageHeader bare;
        bare.fileSize = 200;
        bare.indexOffset = 200;
        QTest::newRow("exactly 200 bytes") << bare.toBytes() << QStringLiteral("损坏的文件3");
        ExportDraftInfo index = indexOf(good);
        // A missing folder name and an index that does not parse both give the message ending in
        // 2.
        index.clear_foldername();
        QTest::newRow("empty folder name")
            << withIndex(good, index) << QStringLiteral("损坏的文件2");
        QByteArray garbage = good;
        // Every byte from indexOffset to the end becomes 0xff.
        for (qint64 i = headerOf(good).indexOffset; i < garbage.size(); ++i) {
            garbage[int(i)] = '\xff';
        }
        QTest::newRow("index does not parse") << garbage << QStringLiteral("损坏的文件2");
        // Inside a zip, each case has its own message: a 150-byte entry is shorter than a header,
        // a 300-byte entry holds no package, and two entries hold two packages.
        QTest::newRow("zip: short file") << makeZip(fresh("z"), {{"a.zov", good.left(150)}})
                                         << QStringLiteral("错误的文件格式1");
        QTest::newRow("zip: no package") << makeZip(fresh("z"), {{"a.zov", QByteArray(300, 'x')}})
                                         << QStringLiteral("错误的文件格式2");
        QTest::newRow("zip: two packages")
            << makeZip(fresh("z"), {{"a.zov", good}, {"b.zov", good}})
            << QStringLiteral("暂不支持包含多个草稿的文件");
        // A plain text file and an empty file are refused with an empty message.
        QTest::newRow("text file") << QByteArray("just some text\n") << QString();
        QTest::newRow("empty file") << QByteArray() << QString();
    }
    void damagedMessages() {
        QFETCH(QByteArray, document);
        QFETCH(QString, error);
        expectRefused(document, error);
    }

    void acceptedVersions_data() {
        QTest::addColumn<quint32>("version");
        QTest::newRow("34") << 34u;
        QTest::newRow("1") << 1u;
        QTest::newRow("0") << 0u;
    }
    void acceptedVersions() {
        QFETCH(quint32, version);
        const QByteArray good = goodPackage();
        PackageHeader h = headerOf(good);
        h.version = version;
        const QString doc = fresh("docs/v");
        // Only the version differs, and the import must still write paint.dat's 100 bytes.
        writeBytes(doc, withHeader(good, h));
        matcher_.folder = fresh("dst/");
        QString error;
        QCOMPARE(int(importPackageSimple(doc, fresh("extract"), error).size()), 1);
        QCOMPARE(readBytes(matcher_.folder + "/paint.dat"), filled(100, 1));
    }

    // Offsets past 4 GiB are read as 64-bit values (a sparse file keeps the
    // test small on disk).
    void offsetsPast4GiB() {
        // memberAt is 2^32 + 123 = 4294967419; kept in 32 bits it would become 123.
        const qint64 memberAt = (qint64(1) << 32) + 123;
        const QByteArray body = "far away member";
        ExportDraftInfo index;
        index.set_foldername("far");
        DraftFileInfo* e = index.add_draftfileinfo();
        e->set_filepath("/paint.dat");
        e->set_beginbyteindex(memberAt);
        e->set_bytelength(body.size());
        const std::string indexBytes = index.SerializeAsString();
        PackageHeader h;
        // The index follows the member, and the file size ends exactly where the index ends.
        h.indexOffset = memberAt + body.size();
        h.indexLength = qint64(indexBytes.size());
        h.fileSize = h.indexOffset + h.indexLength;
        const QString doc = fresh("docs/far");
        QDir().mkpath(at("docs"));
        QFile f(doc);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(h.toBytes());
        // Seeking past the header leaves a hole; where the file system cannot hold such a file,
        // the test is skipped.
        if (!f.seek(memberAt) || f.write(body) != body.size()) {
            QSKIP("no room for a sparse 4 GiB file here");
        }
        f.write(indexBytes.data(), qint64(indexBytes.size()));
        f.close();
        matcher_.folder = fresh("dst/");
        QString error;
        auto drafts = importPackageSimple(doc, fresh("extract"), error);
        // The large file is removed before the checks, so a failing comparison does not leave it
        // behind.
        QFile::remove(doc);
        QCOMPARE(error, QString());
        QCOMPARE(int(drafts.size()), 1);
        QCOMPARE(readBytes(matcher_.folder + "/paint.dat"), body);
    }

    // Documents from anyone: each is refused whole, with nothing written.
    void hostileDocuments_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("error");
        ExportDraftInfo index;
        index.set_foldername("f0f0");
        const QByteArray body = filled(40, 3);
        const QString d2 = QStringLiteral("损坏的文件2");
        // Each path sits beside a valid /paint.dat, so the bad path alone causes the refusal. The
        // paths cover parent steps, a doubled or missing leading slash, empty or folder-only
        // names, backslashes, drive letters, an embedded NUL, a ./ step, the info names and a
        // non-ASCII name.
        const QStringList badPaths = {
            "/../outside/evil",
            "/layers/../../evil",
            "//evil",
            "evil",
            "",
            "/",
            "/layers/",
            "/layers\\..\\..\\evil",
            "/C:/evil",
            "/C:",
            QStringLiteral("/layers/a") + QChar(0) + "b",
            "/./paint.dat",
            "/info",
            "/tmp_info",
            "/layers/名字",
        };
        for (const QString& p : badPaths) {
            // NUL is replaced in the row name, because it would end the C string that names the
            // row.
            QTest::newRow(qPrintable("path " + QString(p).replace(QChar(0), "<NUL>")))
                << buildPackage({{"/paint.dat", body}, {p, body}}, index) << d2;
        }
        const QByteArray good = buildPackage({{"/paint.dat", body}}, index);
        const PackageHeader gh = headerOf(good);
        // Changes only the first member's offset and length in good's index.
        auto entry = [&](qint64 begin, qint64 length) {
            ExportDraftInfo i = indexOf(good);
            i.mutable_draftfileinfo(0)->set_beginbyteindex(begin);
            i.mutable_draftfileinfo(0)->set_bytelength(length);
            return withIndex(good, i);
        };
        // good's one 40-byte member fills 200 to 240, where the index begins. So offset 100 starts
        // inside the header, 201 + 40 = 241 runs into the index, and offset 240 starts on it.
        QTest::newRow("member inside the header") << entry(100, 40) << d2;
        QTest::newRow("member into the index") << entry(201, 40) << d2;
        QTest::newRow("member at the index") << entry(gh.indexOffset, 1) << d2;
        QTest::newRow("negative member offset") << entry(-1, 1) << d2;
        QTest::newRow("negative member length") << entry(200, -1) << d2;
        QTest::newRow("member offset huge") << entry(LLONG_MAX, 1) << d2;
        QTest::newRow("member end wraps") << entry(200, LLONG_MAX) << d2;
        // These ends overflow 64 bits, for example (LLONG_MAX - 10) + LLONG_MAX; they must be
        // refused, not wrapped to a small value.
        QTest::newRow("member end wraps 2") << entry(LLONG_MAX - 10, LLONG_MAX) << d2;

        auto header = [&](qint64 offset, qint64 length) {
            PackageHeader h = gh;
            h.indexOffset = offset;
            h.indexLength = length;
            return withHeader(good, h);
        };
        const QString d3 = QStringLiteral("损坏的文件3");
        // The index must start after the header and end exactly at the file size. Moving it by
        // one, or giving it a negative or huge offset or length, gives the message ending in 3.
        QTest::newRow("index offset negative") << header(-5, gh.indexLength) << d3;
        QTest::newRow("index offset in header") << header(10, gh.indexLength) << d3;
        QTest::newRow("index offset huge") << header(LLONG_MAX, gh.indexLength) << d3;
        QTest::newRow("index past the end") << header(gh.indexOffset + 1, gh.indexLength) << d3;
        QTest::newRow("index length negative") << header(gh.indexOffset, -1) << d3;
        QTest::newRow("index length huge") << header(gh.indexOffset, LLONG_MAX) << d3;
        PackageHeader neg = gh;
        neg.fileSize = -1;
        QTest::newRow("file size negative")
            << withHeader(good, neg) << QStringLiteral("损坏的文件1");
        QTest::newRow("truncated") << good.left(good.size() - 3) << QStringLiteral("损坏的文件1");
        // A cut inside the header or a changed tag byte gives an empty message, like a text file.
        QTest::newRow("truncated in header") << good.left(120) << QString();
        QByteArray wrongTag = good;
        // Byte 7 is the last of the eight tag bytes that byteExample checks.
        wrongTag[7] = 'X';
        QTest::newRow("wrong tag") << wrongTag << QString();
        ExportDraftInfo badFolder = indexOf(good);
        // The folder name must not contain path steps.
        badFolder.set_foldername("../../outside");
        QTest::newRow("folder name with a path") << withIndex(good, badFolder) << d2;
        ExportDraftInfo many = indexOf(good);
        // 100001 copies of the first entry make 100002 entries in all.
        for (int i = 0; i < 100001; ++i) {
            *many.add_draftfileinfo() = many.draftfileinfo(0);
        }
        QTest::newRow("too many members") << withIndex(good, many) << d2;

        const QString d1 = QStringLiteral("损坏的文件1");
        // Zip entry names that climb out of the extraction folder, start at the root or use
        // backslashes all give the message ending in 1.
        QTest::newRow("zip slip") << makeZip(fresh("z"), {{"../evil.zov", good}}) << d1;
        QTest::newRow("zip slip deep") << makeZip(fresh("z"), {{"a/../../evil.zov", good}}) << d1;
        QTest::newRow("zip absolute") << makeZip(fresh("z"), {{"/evil.zov", good}}) << d1;
        QTest::newRow("zip backslash") << makeZip(fresh("z"), {{"..\\evil.zov", good}}) << d1;
        // Mode 0120777 marks the entry as a symbolic link whose content is the outside file's
        // path.
        QTest::newRow("zip link entry")
            << makeZip(fresh("z"), {{"doc.zov", at("outside/target.txt").toUtf8(), 0120777}}) << d1;
        QTest::newRow("zip bad folder entry")
            << makeZip(fresh("z"), {{"../", {}}, {"doc.zov", good}}) << d1;
        // An archive that announces a package of 4 GiB.
        QByteArray big = makeZip(fresh("z"), {{"doc.zov", good}});
        // Offset 24 of a central directory record holds the four-byte little-endian uncompressed
        // size; f0 ff ff ff announces 0xfffffff0 bytes, just under 4 GiB.
        const int central = big.indexOf(QByteArray("PK\x01\x02", 4));
        for (int i = 0; i < 4; ++i) {
            big[central + 24 + i] = i == 0 ? '\xf0' : '\xff';
        }
        QTest::newRow("zip oversized") << big << d1;
        // Found by fuzzing: a directory entry whose extra field runs far past
        // the end of a 76-byte file kept the archive reader busy for seconds.
        // Its end record is cut short, so it is no archive at all.
        QTest::newRow("zip extra field past the end")
            << QByteArray::fromBase64(
                   "cmFzc1BLAQIUAxQAAAAAAAAAACEKuR8pC6MAAAsAAAAHAAD2/////////wD/"
                   "oQAAAABkb2Muem92UEsFBgAAAAABAAEANQAAAAAAAA==")
            << QString();
        QByteArray longExtra = makeZip(fresh("z"), {{"doc.zov", good}});
        const int central2 = longExtra.indexOf(QByteArray("PK\x01\x02", 4));
        // Offset 30 of a central directory record holds the extra field length, set here to 0xf600
        // = 62976 bytes, far beyond the directory.
        longExtra[central2 + 30] = '\x00';
        longExtra[central2 + 31] = '\xf6';
        QTest::newRow("zip extra field past the directory") << longExtra << d1;
        QByteArray crc = makeZip(fresh("z"), {{"doc.zov", good}});
        // Flip a byte near the end of the compressed data of the one entry,
        // past what inflates to the package's header (damage there is judged
        // by the header it makes, which is read before the rest).
        const int nameLength = uchar(crc[26]) | uchar(crc[27]) << 8;
        const int extraLength = uchar(crc[28]) | uchar(crc[29]) << 8;
        // packed is the low 16 bits of the local header's compressed size at offset 18.
        const int packed = int(uchar(crc[18]) | uchar(crc[19]) << 8);
        // The data starts after the 30-byte local header, the name and the extra field; the byte 6
        // before its end is flipped.
        crc[30 + nameLength + extraLength + packed - 6] =
            char(crc[30 + nameLength + extraLength + packed - 6] ^ 0x55);
        QTest::newRow("zip damaged data") << crc << d1;
        // Bombs: 2 GiB - 1 inflated bytes in an archive of about 2 MB. Each is
        // judged by its first 200 bytes.
        const qint64 bomb = (qint64(1) << 31) - 1;
        // Zeros alone hold no package. A package header or a newer version in front of the zeros
        // gives that header's message, so the import judges the header before inflating the rest.
        QTest::newRow("zip bomb of zeros")
            << makeZeroBombZip(fresh("z"), QByteArray(), bomb) << QStringLiteral("错误的文件格式2");
        QTest::newRow("zip bomb behind a package header")
            << makeZeroBombZip(fresh("z"), good.left(PackageHeader::kSize), bomb) << d1;
        PackageHeader newer = gh;
        newer.version = 35;
        QTest::newRow("zip bomb behind a newer version")
            << makeZeroBombZip(fresh("z"), newer.toBytes(), bomb)
            << QStringLiteral("版本错误，请升级墨图岛版本后再试");
        // The archive understates the bomb as the header's own size: no more
        // than that comes out, and it fails its checksum.
        QTest::newRow("zip bomb stated as the header's size")
            << makeZeroBombZip(fresh("z"), good.left(PackageHeader::kSize), bomb, good.size())
            << d1;
    }
    void hostileDocuments() {
        QFETCH(QByteArray, document);
        QFETCH(QString, error);
        expectRefused(document, error);
    }

    // A link already in the receiving folder is replaced, never written
    // through; a folder that is a link receives nothing.
    void linksAtDestination() {
        matcher_.folder = fresh("dst/");
        // Placed before the import: links to the outside file where a layer and helper go, a link
        // to an outside folder where photos go, and a folder where paint.dat goes.
        QDir().mkpath(matcher_.folder + "/layers");
        QDir().mkpath(at("outside/dir"));
        QVERIFY(QFile::link(at("outside/target.txt"), matcher_.folder + "/layers/" + kLayerId));
        QVERIFY(QFile::link(at("outside/dir"), matcher_.folder + "/photos"));
        QVERIFY(QFile::link(at("outside/target.txt"), matcher_.folder + "/helper"));
        QDir().mkpath(matcher_.folder + "/paint.dat/inner");  // a folder where a file goes
        ExportDraftInfo index;
        index.set_foldername("f0f0");
        const QByteArray doc = buildPackage({{"/layers/" + kLayerId, "layer"},
                                             {"/photos/" + kPhotoId, "photo"},
                                             {"/helper", "helper"},
                                             {"/paint.dat", "paint"}},
                                            index);
        const QString path = fresh("docs/links");
        writeBytes(path, doc);
        QString error;
        QCOMPARE(int(importPackageSimple(path, fresh("extract"), error).size()), 1);
        // The outside file still reads "keep" and outside/dir stays empty, so nothing was written
        // through the links.
        QCOMPARE(readBytes(at("outside/target.txt")), QByteArray("keep"));
        QVERIFY(QDir(at("outside/dir")).isEmpty());
        const QFileInfo layer(matcher_.folder + "/layers/" + kLayerId);
        QVERIFY(!layer.isSymLink());
        QCOMPARE(readBytes(layer.filePath()), QByteArray("layer"));
        QVERIFY(!QFileInfo(matcher_.folder + "/helper").isSymLink());
        QCOMPARE(readBytes(matcher_.folder + "/helper"), QByteArray("helper"));
        QCOMPARE(readBytes(matcher_.folder + "/paint.dat"), QByteArray("paint"));
    }

    void exportRefusals() {
        auto a = sourceDraft();
        auto b = sourceDraft();
        const QString target = at("docs/none.zov");
        QDir().mkpath(at("docs"));
        // Two drafts in one package and no draft at all are both refused without creating the
        // target.
        QVERIFY(!exportPackage(target, {a.get(), b.get()}));
        QVERIFY(!exportPackage(target, {}));
        QVERIFY(!QFileInfo::exists(target));
        // A folder at the target is kept.
        QDir().mkpath(at("docs/folder.zov/inside"));
        // Export to a path that is a folder fails, keeps the folder's content and leaves no .tmp
        // beside it.
        QVERIFY(!exportPackage(at("docs/folder.zov"), {a.get()}));
        QVERIFY(QFileInfo(at("docs/folder.zov/inside")).isDir());
        QVERIFY(!QFileInfo::exists(at("docs/folder.zov.tmp")));
    }

    // The new document replaces the old by rename: a stray or planted ".tmp"
    // and a link at the target are replaced, never written through.
    void exportReplacesByRename() {
        auto a = sourceDraft();
        const QString target = at("docs/replace.zov");
        QVERIFY(QFile::link(at("outside/target.txt"), target + ".tmp"));
        QVERIFY(QFile::link(at("outside/target.txt"), target));
        QVERIFY(exportPackage(target, {a.get()}));
        QCOMPARE(readBytes(at("outside/target.txt")), QByteArray("keep"));
        QVERIFY(!QFileInfo(target).isSymLink());
        QVERIFY(!QFileInfo::exists(target + ".tmp"));
        // A different inode after the second export shows the target was replaced by a new file,
        // not rewritten in place.
        struct stat before, after;
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &before), 0);
        writeBytes(target + ".tmp", "stray from a crash");
        QVERIFY(exportPackage(target, {a.get()}));
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &after), 0);
        QVERIFY(before.st_ino != after.st_ino);
        QVERIFY(!QFileInfo::exists(target + ".tmp"));
        QString error;
        matcher_.folder = fresh("dst/");
        // The replaced document still imports.
        QCOMPARE(int(importPackageSimple(target, fresh("extract"), error).size()), 1);
    }

    // A member that cannot be read aborts the export and keeps the old document.
    void unreadableMemberAbortsExport() {
        auto a = sourceDraft();
        const QString folder = at("docs/open");
        QDir().mkpath(folder);
        const QString target = folder + "/doc.zov";
        QVERIFY(exportPackage(target, {a.get()}));
        const QByteArray old = readBytes(target);
        writeBytes(a->paintPath(), "changed");
        // With no permissions left, paint.dat cannot be read by a user other than root.
        QVERIFY(QFile::setPermissions(a->paintPath(), QFileDevice::Permissions()));
        bool exported = true;
        // Before forking, the chmods open the root folder to 0755, the docs folder to 0777 and the
        // target to 0666, so uid 65534 can reach the draft and write the document; the root folder
        // goes back to 0700 once the child ends.
        if (::geteuid() == 0) {
            // Root reads anything: export as an ordinary user in a child.
            ::chmod(QFile::encodeName(root_.path()).constData(), 0755);
            ::chmod(QFile::encodeName(folder).constData(), 0777);
            ::chmod(QFile::encodeName(target).constData(), 0666);
            const pid_t pid = ::fork();
            if (pid == 0) {
                // Exit code 3 means dropping to uid and gid 65534 failed; the parent tells this
                // apart from a refused export, which exits with 1.
                if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                    ::_exit(3);
                }
                ::_exit(exportPackage(target, {a.get()}) ? 0 : 1);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            ::chmod(QFile::encodeName(root_.path()).constData(), 0700);
            QVERIFY(WIFEXITED(status));
            QVERIFY(WEXITSTATUS(status) != 3);
            exported = WEXITSTATUS(status) == 0;
        } else {
            exported = exportPackage(target, {a.get()});
        }
        QVERIFY(!exported);
        // The old document is byte-identical, and no .tmp remains.
        QCOMPARE(readBytes(target), old);
        QVERIFY(!QFileInfo::exists(target + ".tmp"));
    }

    void loadDraftDataMessages_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("error");
        // Each kind of info file has its own message: missing, a folder, empty, bytes that do not
        // parse, and a good record with no message.
        QTest::newRow("missing") << 0 << QStringLiteral("草稿数据文件丢失");
        QTest::newRow("a folder") << 1 << QStringLiteral("草稿数据文件打开异常");
        QTest::newRow("empty") << 2 << QStringLiteral("草稿数据文件异常");
        QTest::newRow("garbage") << 3 << QStringLiteral("草稿数据文件读取异常");
        QTest::newRow("good") << 4 << QString();
    }
    void loadDraftDataMessages() {
        QFETCH(int, kind);
        QFETCH(QString, error);
        const QString folder = fresh("load");
        QDir().mkpath(folder);
        const QString info = folder + "/info";
        ExportDraftInfo record;
        record.set_foldername("loaded");
        record.set_title("t");
        record.set_parentfolderid("p");
        const std::string good = record.SerializeAsString();
        switch (kind) {
            case 1:
                QDir().mkpath(info);
                break;
            case 2:
                writeBytes(info, QByteArray());
                break;
            case 3:
                writeBytes(info, QByteArray(20, '\xff'));
                break;
            case 4:
                writeBytes(info, QByteArray(good.data(), int(good.size())));
                break;
            default:
                break;
        }
        QString text;
        auto d = loadDraftData(folder, text);
        QCOMPARE(text, error);
        QCOMPARE(bool(d), kind == 4);
        if (d) {
            QCOMPARE(d->folderName(), QStringLiteral("loaded"));
            QCOMPARE(d->info()->title(), std::string("t"));
            // The record stored parentfolderid "p", yet it comes back empty after loading.
            QVERIFY(d->info()->parentfolderid().empty());
            QCOMPARE(d->dataPath(), folder);
        }
    }

    // A save killed at any moment leaves the old document or the new one,
    // whole, never a mix.
    void killedExportKeepsADocument() {
        // Layers of 3 MiB and 2 MiB make each export long enough to be killed part way through.
        auto a = sourceDraft(3 << 20);
        auto b = sourceDraft(2 << 20);
        const QString target = at("docs/crash.zov");
        QVERIFY(exportPackage(target, {a.get()}));
        const QMap<QString, QByteArray> filesA = memberFiles(a->dataPath());
        const QMap<QString, QByteArray> filesB = memberFiles(b->dataPath());
        for (int round = 0; round < 12; ++round) {
            // The child exports b, then a, in turn without end, until it is killed after 5 to 64
            // ms.
            const pid_t pid = ::fork();
            if (pid == 0) {
                for (int i = 0;; ++i) {
                    exportPackage(target, {(i % 2) ? a.get() : b.get()});
                }
            }
            QTest::qSleep(5 + QRandomGenerator::global()->bounded(60));
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            matcher_.folder = fresh("dst/");
            QString error;
            auto drafts = importPackageSimple(target, fresh("extract"), error);
            QCOMPARE(error, QString());
            QCOMPARE(int(drafts.size()), 1);
            const QMap<QString, QByteArray> got = memberFiles(matcher_.folder);
            // Whenever the kill came, the document imports as exactly a's members or b's.
            QVERIFY(got == filesA || got == filesB);
        }
        // The next save clears what the killed one left.
        QVERIFY(exportPackage(target, {a.get()}));
        QVERIFY(!QFileInfo::exists(target + ".tmp"));
    }
};

QTEST_GUILESS_MAIN(TstDraftPackage)
#include "tst_draft_package.moc"
