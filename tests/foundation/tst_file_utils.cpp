/*
 * Checks the file helpers against a real file system under a private temporary home. Before any
 * test runs, HOME and the XDG folder variables are pointed into a QTemporaryDir, so the folders
 * the helpers create land there, and init gives every test a fresh numbered folder. The cases
 * cover the temporary folder layout and its permissions, removal that does not follow links,
 * removal confined to a root, size and listing walks, MD5, raw, text and protobuf reads and
 * writes, and the replacing of existing files. fullDiskKeepsOldFile runs each writer in a forked
 * child under a file size limit to show that a failed write keeps the old file and leaves no
 * temporary file.
 */
#include <google/protobuf/any.pb.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <functional>

#include "foundation/file_utils.h"

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file compares
// equal to an empty one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folders first; a failed QVERIFY or QCOMPARE here returns only from this
// helper, but the running test is still marked as failed.
void writeAll(const QString& path, const QByteArray& bytes) {
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    // Truncate, so a shorter write leaves no trace of older, longer contents.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// lstat reports on a link itself, so a dangling link still counts as present and a removed link as
// gone.
bool existsNoFollow(const QString& path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Returns only the permission bits (mask 07777) of the path itself, never a link target, or -1
// when lstat fails.
int mode(const QString& path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Lists every entry, hidden and system ones included, sorted by name, so a test can prove that no
// stray or temporary file is left.
QStringList entries(const QString& dir) {
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Runs `write` in a child process that may not grow any file past `limit`
// bytes, as on a full disk; returns what the write reported.
bool writeWithFileSizeLimit(rlim_t limit, const std::function<bool()>& write) {
    // The limit and the ignored signal apply only in the child, so the test process itself keeps
    // writing freely afterwards.
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG
        const rlimit rl{limit, limit};
        // Exit code 3 marks a failed setrlimit; the parent treats it like any other nonzero code,
        // as a failed write.
        if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) {
            ::_exit(3);
        }
        ::_exit(write() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Only a normal exit with code 0 counts as success; a child killed by a signal gives false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Wraps a payload in a protobuf Any with a fixed type URL, giving writeMessageToFile a message of
// any chosen size.
google::protobuf::Any record(const QByteArray& payload) {
    google::protobuf::Any any;
    any.set_type_url("type.googleapis.com/Brush");
    any.set_value(payload.constData(), size_t(payload.size()));
    return any;
}

}  // namespace

class TestFileUtils : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    QString dir_;  // a fresh folder for each test

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        // The variables are set before any helper runs, so folder lookups resolve inside home_.
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "HOME"}) {
            const QString path = home_.filePath(QString::fromLatin1(name));
            QVERIFY(QDir().mkpath(path));
            qputenv(name, QFile::encodeName(path));
        }
    }

    void init() {
        // The static counter lasts across tests and gives case1, case2 and so on, so no test sees
        // files left by an earlier one.
        static int n = 0;
        dir_ = home_.filePath(QStringLiteral("case%1").arg(++n));
        QVERIFY(QDir().mkpath(dir_));
    }

    void temporaryFolders() {
        const QString cache = home_.filePath("XDG_CACHE_HOME");
        const QString tmp = cache + "/Korvanest/tmp";
        // The temporary folder sits under the cache folder, and both it and its parent are created
        // with mode 0700.
        QCOMPARE(tempDir(), tmp);
        QCOMPARE(mode(tmp), 0700);
        QCOMPARE(mode(cache + "/Korvanest"), 0700);
        QCOMPARE(paintCacheDir(), tmp + "/Cache/PaintCache");
        // paintCacheDir only returns its path and creates nothing, while exportDraftTempDir does
        // create its folder.
        QVERIFY(!QFileInfo::exists(tmp + "/Cache"));
        QCOMPARE(exportDraftTempDir(), tmp + "/exportDraftTmp");
        QVERIFY(QFileInfo(tmp + "/exportDraftTmp").isDir());
        QCOMPARE(publishCoverPath(), tmp + "/publish_cover.jpg");
        QCOMPARE(publishDataPath(), tmp + "/publish_data.zip");
        QCOMPARE(publishVideoPath(), tmp + "/publish_video.mp4");

        // An opened-up folder is closed again.
        QVERIFY(::chmod(QFile::encodeName(tmp).constData(), 0777) == 0);
        // Calling tempDir again resets the wider mode to 0700 rather than accepting it.
        QCOMPARE(tempDir(), tmp);
        QCOMPARE(mode(tmp), 0700);
    }

    void temporaryFolderReplacedByLinkIsRefused() {
        const QString cache = home_.filePath("XDG_CACHE_HOME");
        const QString tmp = cache + "/Korvanest/tmp";
        // The first call makes sure the folder exists before it is removed and a link is put in
        // its place.
        QVERIFY(tempDir() == tmp);
        QVERIFY(removePath(tmp));
        QVERIFY(QFile::link(dir_, tmp));
        // With a link in its place, tempDir and the folders under it give empty paths and create
        // nothing through the link, so dir_, the link target, stays empty.
        QCOMPARE(tempDir(), QString());
        QCOMPARE(paintCacheDir(), QString());
        QCOMPARE(exportDraftTempDir(), QString());
        QVERIFY(entries(dir_).isEmpty());
        QVERIFY(QFile::remove(tmp));
        // Once the link is gone, the folder is made again.
        QCOMPARE(tempDir(), tmp);
    }

    void removing() {
        const QString outside = dir_ + "/outside";
        writeAll(outside + "/keep.txt", "keep");
        writeAll(dir_ + "/file.txt", "x");
        writeAll(dir_ + "/tree/a/b/.hidden", "x");
        writeAll(dir_ + "/tree/c.txt", "x");
        // Links in the tree and beside it lead to outside, whose file must outlive every removal;
        // the dangling link points at a path that does not exist.
        QVERIFY(QFile::link(outside, dir_ + "/tree/a/link-to-outside"));
        QVERIFY(QFile::link(outside, dir_ + "/dirlink"));
        QVERIFY(QFile::link(dir_ + "/nowhere", dir_ + "/dangling"));

        // An empty path or a missing one gives false.
        QVERIFY(!removePath(QString()));
        QVERIFY(!removePath(dir_ + "/missing"));
        QVERIFY(removePath(dir_ + "/file.txt"));
        QVERIFY(!existsNoFollow(dir_ + "/file.txt"));
        // The tree goes with its hidden file and with the link inside it, and the link is not
        // followed into outside.
        QVERIFY(removePath(dir_ + "/tree"));
        QVERIFY(!existsNoFollow(dir_ + "/tree"));
        // Links go as links; what they point to stays.
        QVERIFY(removePath(dir_ + "/dirlink"));
        QVERIFY(!existsNoFollow(dir_ + "/dirlink"));
        QVERIFY(removePath(dir_ + "/dangling"));
        QVERIFY(!existsNoFollow(dir_ + "/dangling"));
        QCOMPARE(readAll(outside + "/keep.txt"), QByteArray("keep"));
    }

    void guardedRemoverRefuses_data() {
        QTest::addColumn<QString>("path");  // "R" is the root, "D" the test folder
        QTest::newRow("empty") << "";
        QTest::newRow("relative") << "root/a.txt";
        QTest::newRow("root itself") << "R";
        QTest::newRow("root with slash") << "R/";
        QTest::newRow("root with dot") << "R/.";
        // Dot-dot parts that climb above the root are refused even though the text starts with the
        // root.
        QTest::newRow("dot-dot out") << "R/sub/../../outside/keep.txt";
        QTest::newRow("outside") << "D/outside/keep.txt";
        QTest::newRow("parent of root") << "D";
        // rootX begins with the same characters as root but lies beside it, not inside it.
        QTest::newRow("sibling with same prefix") << "D/rootX/a.txt";
        // The path text is inside the root, but the linked folder leads outside, so it is refused.
        QTest::newRow("through a linked folder") << "R/linked/keep.txt";
        QTest::newRow("missing") << "R/missing";
    }

    void guardedRemoverRefuses() {
        QFETCH(QString, path);
        const QString root = dir_ + "/root";
        writeAll(root + "/sub/a.txt", "a");
        writeAll(dir_ + "/outside/keep.txt", "keep");
        writeAll(dir_ + "/rootX/a.txt", "x");
        QVERIFY(QFile::link(dir_ + "/outside", root + "/linked"));
        // Only a leading R or D is swapped for the real folder; letters later in a path stay as
        // they are.
        path.replace(QRegularExpression("^R"), root).replace(QRegularExpression("^D"), dir_);

        // Every row is refused, and the three files checked after it must all still be in place.
        QVERIFY(!removePathUnder(root, path));
        QCOMPARE(readAll(root + "/sub/a.txt"), QByteArray("a"));
        QCOMPARE(readAll(dir_ + "/outside/keep.txt"), QByteArray("keep"));
        QCOMPARE(readAll(dir_ + "/rootX/a.txt"), QByteArray("x"));
    }

    void guardedRemoverRemovesInside() {
        const QString root = dir_ + "/root";
        writeAll(root + "/drafts/d1/data.bin", "d");
        writeAll(dir_ + "/outside/keep.txt", "keep");
        QVERIFY(QFile::link(dir_ + "/outside", root + "/drafts/d1/escape"));
        QVERIFY(QFile::link(root, root + "/drafts/back-to-root"));

        // An empty or a relative root is refused outright.
        QVERIFY(!removePathUnder(QString(), root + "/drafts/d1"));
        QVERIFY(!removePathUnder("relative", root + "/drafts/d1"));
        // Removing d1 deletes the escape link in it, not the outside folder that link points to.
        QVERIFY(removePathUnder(root, root + "/drafts/d1"));
        QVERIFY(!existsNoFollow(root + "/drafts/d1"));
        QCOMPARE(readAll(dir_ + "/outside/keep.txt"), QByteArray("keep"));
        // A link to the root is only a link.
        QVERIFY(removePathUnder(root + "/", root + "/drafts/back-to-root"));
        // Only the link goes; the drafts folder, and with it the root, stays even though the link
        // named the root, and a trailing slash on the root is accepted.
        QVERIFY(QFileInfo(root + "/drafts").isDir());
        // A root given through a link is resolved before the test.
        QVERIFY(QFile::link(root, dir_ + "/root-link"));
        QVERIFY(removePathUnder(dir_ + "/root-link", root + "/drafts"));
        QVERIFY(QFileInfo(root).isDir());
        // Everything under the real root is gone, drafts included, while the root itself stays.
        QVERIFY(entries(root).isEmpty());
    }

    void sizesAndListings() {
        writeAll(dir_ + "/.hidden", QByteArray(100, 'h'));
        writeAll(dir_ + "/visible", QByteArray(20, 'v'));
        writeAll(dir_ + "/sub/deep", QByteArray(7, 'd'));
        writeAll(dir_ + "/.hiddendir/inside", QByteArray(1000, 'i'));
        writeAll(home_.filePath("elsewhere/big"), QByteArray(5000, 'b'));
        QVERIFY(QFile::link(dir_, dir_ + "/sub/loop"));  // a folder that contains itself
        QVERIFY(QFile::link(home_.filePath("elsewhere"), dir_ + "/away"));
        QVERIFY(QFile::link(home_.filePath("elsewhere/big"), dir_ + "/filelink"));

        // Only visible (20 bytes) and sub/deep (7 bytes) are counted: .hidden, the contents of
        // .hiddendir and everything reached through links are left out, and the loop link does not
        // trap the walk.
        QCOMPARE(dirSize(dir_), quint64(27));
        // A file path gives 0, and so does a missing path.
        QCOMPARE(dirSize(dir_ + "/visible"), quint64(0));
        QCOMPARE(dirSize(dir_ + "/missing"), quint64(0));

        QStringList names;
        for (const QFileInfo& info : listFilesRecursive(dir_)) {
            QVERIFY(info.isAbsolute());
            names << QDir(dir_).relativeFilePath(info.absoluteFilePath());
        }
        names.sort();
        // Unlike dirSize, the listing includes the hidden file .hidden, but not the file inside
        // .hiddendir, and neither links nor their targets.
        QCOMPARE(names, QStringList({".hidden", "sub/deep", "visible"}));
        QVERIFY(listFilesRecursive(dir_ + "/missing").isEmpty());
    }

    void md5() {
        writeAll(dir_ + "/empty", QByteArray());
        // The empty file gives the standard MD5 of no bytes, in upper-case hex.
        QCOMPARE(fileMd5Hex(dir_ + "/empty"), QString("D41D8CD98F00B204E9800998ECF8427E"));
        // A missing file gives a null string.
        QVERIFY(fileMd5Hex(dir_ + "/missing").isNull());
        QByteArray big(25000, '\0');
        for (int i = 0; i < big.size(); ++i) {
            big[i] = char(i * 7);
        }
        writeAll(dir_ + "/big", big);
        // A 25000-byte pattern must match QCryptographicHash over the same bytes, in upper-case
        // hex.
        QCOMPARE(fileMd5Hex(dir_ + "/big"),
                 QString(QCryptographicHash::hash(big, QCryptographicHash::Md5).toHex().toUpper()));
    }

    void writingIntoMissingFolder() {
        const QString path = dir_ + "/no/such/file.bin";
        // writeRawFile does not create missing parent folders: it logs the expected message, fails
        // and leaves no folder behind.
        QTest::ignoreMessage(QtDebugMsg, "创建文件夹失败");
        QVERIFY(!writeRawFile(path, "abc", 3));
        QVERIFY(!QFileInfo::exists(dir_ + "/no"));
        QTest::ignoreMessage(QtDebugMsg, "创建文件夹失败");
        // writeBytesToFile reports the number of bytes written, so 0 means failure.
        QCOMPARE(writeBytesToFile(path, "abc", 3, false), quint64(0));

        // Unlike the writers, ensureFile creates the missing folders and an empty file.
        QVERIFY(ensureFile(path, false));
        QCOMPARE(QFileInfo(path).size(), qint64(0));
        QCOMPARE(writeBytesToFile(path, "abc", 3, false), quint64(3));
        QCOMPARE(readAll(path), QByteArray("abc"));
        QVERIFY(ensureFile(path, false));  // an existing file is kept
        QCOMPARE(readAll(path), QByteArray("abc"));
        QVERIFY(ensureFile(path, true));  // ... unless asked to start afresh
        QCOMPARE(readAll(path), QByteArray());
    }

    void skipping() {
        const QString path = dir_ + "/kept";
        writeAll(path, "old");
        // With the skip flag set, nothing is written: 0 bytes are reported and the old contents
        // stay.
        QCOMPARE(writeBytesToFile(path, "new!", 4, true), quint64(0));
        QCOMPARE(readAll(path), QByteArray("old"));
        int size = -7;
        // Reading with the skip flag returns null and leaves size at its earlier value of -7.
        QVERIFY(!readBytesFromFile(path, &size, true));
        QCOMPARE(size, -7);
        // Without the flag, the caller owns the returned buffer and frees it with delete[].
        char* bytes = readBytesFromFile(path, &size, false);
        QVERIFY(bytes);
        QCOMPARE(QByteArray(bytes, size), QByteArray("old"));
        delete[] bytes;
    }

    void rawReads() {
        writeAll(dir_ + "/empty", QByteArray());
        int size = -1;
        // An empty file gives a non-null buffer and size 0, so it differs from a failed read,
        // which returns null.
        char* empty = readRawFile(dir_ + "/empty", &size);
        QVERIFY(empty);
        QCOMPARE(size, 0);
        delete[] empty;

        size = 42;
        QTest::ignoreMessage(QtDebugMsg, "读取文件夹失败");
        // A missing path or a folder fails with the logged message and leaves size at 42.
        QVERIFY(!readRawFile(dir_ + "/missing", &size));
        QCOMPARE(size, 42);
        QTest::ignoreMessage(QtDebugMsg, "读取文件夹失败");
        QVERIFY(!readRawFile(dir_, &size));
        QCOMPARE(size, 42);

        // Larger than an int can count: refused before anything is allocated.
        QFile sparse(dir_ + "/huge");
        QVERIFY(sparse.open(QIODevice::WriteOnly));
        // resize extends the file to INT_MAX + 2 bytes without writing that data.
        QVERIFY(sparse.resize(qint64(INT_MAX) + 2));
        sparse.close();
        QVERIFY(!readRawFile(dir_ + "/huge", &size));
        QCOMPARE(size, 42);
    }

    void replacing() {
        // The old file's permissions stay.
        const QString path = dir_ + "/private";
        writeAll(path, "old");
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
        // The new contents replace the old ones and the 0600 mode set above is kept.
        QVERIFY(writeRawFile(path, "new", 3));
        QCOMPARE(readAll(path), QByteArray("new"));
        QCOMPARE(mode(path), 0600);

        // A link at the path is replaced, not written through.
        writeAll(dir_ + "/target", "target");
        QVERIFY(QFile::link(dir_ + "/target", dir_ + "/link"));
        QVERIFY(writeRawFile(dir_ + "/link", "file", 4));
        // The link itself becomes a regular file, and target keeps its own contents.
        QVERIFY(!QFileInfo(dir_ + "/link").isSymLink());
        QCOMPARE(readAll(dir_ + "/link"), QByteArray("file"));
        QCOMPARE(readAll(dir_ + "/target"), QByteArray("target"));

        // A folder at the path gives way, as it always did.
        writeAll(dir_ + "/folder/inside", "x");
        QVERIFY(writeRawFile(dir_ + "/folder", "now a file", 10));
        QCOMPARE(readAll(dir_ + "/folder"), QByteArray("now a file"));

        // No temporary file is left behind.
        QCOMPARE(entries(dir_), QStringList({"folder", "link", "private", "target"}));
    }

    void text() {
        const QString path = dir_ + "/t.txt";
        QVERIFY(writeTextFile(path, QStringLiteral("a\nb")));
        QCOMPARE(readAll(path), QByteArray("a\nb"));
        // Text is written as UTF-8 and stops at the first NUL, so the part after it never reaches
        // the file.
        QVERIFY(writeTextFile(path, QStringLiteral("墨图岛") + QChar(0) + "after the NUL"));
        QCOMPARE(readAll(path), QStringLiteral("墨图岛").toUtf8());
        QCOMPARE(readTextFile(path), QStringLiteral("墨图岛"));

        writeAll(path, "one\r\ntwo\r\n");
        // readTextFile turns CRLF line ends into LF.
        QCOMPARE(readTextFile(path), QString("one\ntwo\n"));
        // A little-endian UTF-16 byte order mark followed by the two bytes of one character, which
        // readTextFile must decode.
        QByteArray utf16("\xff\xfe", 2);
        utf16 += QByteArray(reinterpret_cast<const char*>(QStringLiteral("图").utf16()), 2);
        writeAll(path, utf16);
        QCOMPARE(readTextFile(path), QStringLiteral("图"));
        // A missing file reads as an empty string.
        QCOMPARE(readTextFile(dir_ + "/missing"), QString());
    }

    void records() {
        const QString path = dir_ + "/new/folder/record.pb";
        const google::protobuf::Any any = record("payload");
        // Unlike writeRawFile, writeMessageToFile creates the missing folders new/folder.
        QVERIFY(writeMessageToFile(path, &any));
        google::protobuf::Any back;
        const QByteArray bytes = readAll(path);
        QVERIFY(back.ParseFromArray(bytes.constData(), bytes.size()));
        QCOMPARE(QByteArray::fromStdString(back.value()), QByteArray("payload"));
        QCOMPARE(QByteArray::fromStdString(back.type_url()),
                 QByteArray("type.googleapis.com/Brush"));

        // A null message is refused, and the file written before stays as it was.
        QVERIFY(!writeMessageToFile(path, nullptr));
        QCOMPARE(readAll(path), bytes);
    }

    void fullDiskKeepsOldFile_data() {
        // Each row picks one of the four writers in writes[] by its index.
        QTest::addColumn<int>("writer");
        QTest::newRow("raw") << 0;
        QTest::newRow("text") << 1;
        QTest::newRow("record") << 2;
        QTest::newRow("bytes") << 3;
    }

    void fullDiskKeepsOldFile() {
        QFETCH(int, writer);
        const QString path = dir_ + "/draft.dat";
        const QByteArray old(3000, 'o');
        writeAll(path, old);
        // 64 KiB is four times the 16 KiB limit below, so every writer runs out of room partway.
        const QByteArray large(64 * 1024, 'n');
        const google::protobuf::Any any = record(large);
        // The lambdas capture path, large and any by reference and run in the forked child, which
        // works on its own copy of memory.
        const std::function<bool()> writes[] = {
            [&] { return writeRawFile(path, large.constData(), large.size()); },
            [&] { return writeTextFile(path, QString::fromLatin1(large)); },
            [&] { return writeMessageToFile(path, &any); },
            [&] { return writeBytesToFile(path, large.constData(), large.size(), false) != 0; },
        };

        // Under the 16 KiB limit the write fails, yet the 3000-byte old file is unchanged and
        // draft.dat is the only entry, so nothing half-written or temporary remains.
        QVERIFY(!writeWithFileSizeLimit(16 * 1024, writes[writer]));
        QCOMPARE(readAll(path), old);
        QCOMPARE(entries(dir_), QStringList({"draft.dat"}));
        // With room enough the same write succeeds.
        QVERIFY(writeWithFileSizeLimit(1024 * 1024, writes[writer]));
        // At least the 64 KiB payload reaches the file; the protobuf writer adds its own framing,
        // so the file may be larger.
        QCOMPARE(QFileInfo(path).size() >= large.size(), true);
        QCOMPARE(entries(dir_), QStringList({"draft.dat"}));
    }
};

QTEST_GUILESS_MAIN(TestFileUtils)
#include "tst_file_utils.moc"
