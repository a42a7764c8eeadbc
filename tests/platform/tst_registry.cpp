/*
 * Tests a file-backed store of registry-style keys and values and the quoting of desktop entry
 * Exec lines. Each test builds its own Registry objects over a path from init(), so a second
 * object over the same path reads what the first wrote. The tests check the written text,
 * case-insensitive names, that damaged or unread lines are kept, speed with many values, a refused
 * write for an oversized file, and concurrent writers in forked processes. The desktop entry test
 * also runs desktop-file-validate when it is installed.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/desktop_entry.h"
#include "platform/registry.h"

namespace {

// Returns an empty array when the file cannot be opened, so a missing file makes the comparisons
// fail instead of throwing.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestRegistry : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    // Registry file for the current test; init() sets it before every test function and data row.
    QString file_;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(tmp_.isValid());
        // Set before any default-constructed Registry runs, so the default location resolves under
        // the temporary directory and never touches the real config folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(tmp_.filePath("config")));
    }

    void init() {
        // The counter gives each test and data row its own subdirectory (r1, r2, …), so no file
        // carries over. The directory does not exist yet: tests that write the file directly call
        // mkpath first, while Registry's own writes create it.
        static int n = 0;
        file_ = tmp_.filePath(QStringLiteral("r%1/registry.ini").arg(++n));
    }

    void defaultLocation() {
        // With no path given, the file sits under XDG_CONFIG_HOME in a Korvanest folder.
        QCOMPARE(Registry().filePath(), tmp_.filePath("config/Korvanest/registry.ini"));
        QVERIFY(Registry().setString(Registry::CurrentUser, "Software\\A", "x", "1"));
        // The mask keeps the user, group and other bits and drops the Owner flags (0x7000). 0x0700
        // means read, write and execute for the user and nothing for anyone else.
        QCOMPARE(QFileInfo(tmp_.filePath("config/Korvanest")).permissions() & 0x0777,
                 QFile::Permissions(0x0700));
    }

    void valuesRoundTrip() {
        Registry reg(file_);
        // Holds quotes, backslashes, a newline, a carriage return, a semicolon, brackets, '=' and
        // '@', all characters the text format uses as syntax, plus non-ASCII text.
        const QString odd = QStringLiteral("say \"hi\" C:\\dir\\\nline2\r; [x] =@ 墨图岛");
        QVERIFY(reg.setString(Registry::ClassesRoot, ".zov", QString(), "KorvanestFile"));
        QVERIFY(reg.setString(Registry::LocalMachine, "SOFTWARE\\Korvanest", "Path", odd));
        QVERIFY(reg.setString(Registry::LocalMachine, "SOFTWARE\\Korvanest", "we\"ird\\name", "v"));
        QVERIFY(reg.setDword(Registry::LocalMachine, "SOFTWARE\\Korvanest", "NoModify", 1));
        // The largest 32-bit value must come back unchanged as unsigned.
        QVERIFY(reg.setDword(Registry::LocalMachine, "SOFTWARE\\Korvanest", "Big", 0xFFFFFFFFu));

        Registry again(file_);
        QCOMPARE(again.value(Registry::ClassesRoot, ".zov", QString()), QVariant("KorvanestFile"));
        QCOMPARE(again.stringValue(Registry::LocalMachine, "SOFTWARE\\Korvanest", "Path"), odd);
        QCOMPARE(again.stringValue(Registry::LocalMachine, "SOFTWARE\\Korvanest", "we\"ird\\name"),
                 QString("v"));
        const QVariant dword =
            again.value(Registry::LocalMachine, "SOFTWARE\\Korvanest", "NoModify");
        // A DWORD reads back as an unsigned integer, not as a string or a signed int.
        QCOMPARE(dword.type(), QVariant::UInt);
        QCOMPARE(dword.toUInt(), 1u);
        QCOMPARE(again.value(Registry::LocalMachine, "SOFTWARE\\Korvanest", "Big").toUInt(),
                 0xFFFFFFFFu);
        // A DWORD is not a string, and a hive is not another hive.
        QCOMPARE(again.stringValue(Registry::LocalMachine, "SOFTWARE\\Korvanest", "NoModify"),
                 QString());
        QVERIFY(!again.value(Registry::CurrentUser, "SOFTWARE\\Korvanest", "Path").isValid());
        QVERIFY(!again.value(Registry::LocalMachine, "SOFTWARE\\Missing", "Path").isValid());
    }

    void fileFormat() {
        Registry reg(file_);
        QVERIFY(reg.setString(Registry::ClassesRoot, "KorvanestFile\\Shell", QString(), "a\"b"));
        QVERIFY(reg.setDword(Registry::LocalMachine, "SOFTWARE\\K", "NoRepair", 1));
        // Each key becomes a bracketed header named by its full hive, and a blank line follows it.
        // The default value is written as @, an inner quote is escaped, and a DWORD takes exactly
        // eight hex digits.
        QCOMPARE(readAll(file_), QByteArray("[HKEY_CLASSES_ROOT\\KorvanestFile\\Shell]\n"
                                            "@=\"a\\\"b\"\n\n"
                                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\K]\n"
                                            "\"NoRepair\"=dword:00000001\n\n"));
    }

    void namesIgnoreCase() {
        Registry reg(file_);
        QVERIFY(reg.setString(Registry::LocalMachine, "SOFTWARE\\Korvanest", "DeviceId", "a"));
        // Case, a doubled separator and a trailing backslash all resolve to the same key as the
        // line above.
        QVERIFY(reg.setString(Registry::LocalMachine, "software\\\\KORVANEST\\", "deviceid", "b"));
        QCOMPARE(reg.stringValue(Registry::LocalMachine, "Software\\korvanest", "DEVICEID"),
                 QString("b"));
        // One key, one value, first spelling kept.
        const QByteArray text = readAll(file_);
        QCOMPARE(text.count("[HKEY"), 1);
        // The second write replaced the value but kept the key's and the value's first spelling.
        QVERIFY(text.contains("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvanest]\n\"DeviceId\"=\"b\""));
    }

    void removing() {
        Registry reg(file_);
        QVERIFY(reg.setString(Registry::ClassesRoot, "KorvanestFile", QString(), "x"));
        QVERIFY(
            reg.setString(Registry::ClassesRoot, "KorvanestFile\\Shell\\Open\\Command", "", "c"));
        QVERIFY(reg.setString(Registry::ClassesRoot, "KorvanestFileOther", "", "keep"));
        QVERIFY(reg.setString(Registry::LocalMachine, "SOFTWARE\\Korvanest", "Path", "p"));
        QVERIFY(reg.setString(Registry::LocalMachine, "SOFTWARE\\Korvanest", "DeviceId", "d"));

        QVERIFY(reg.removeValue(Registry::LocalMachine, "SOFTWARE\\Korvanest", "path"));
        // Removing a value that does not exist still reports success.
        QVERIFY(reg.removeValue(Registry::LocalMachine, "SOFTWARE\\Korvanest", "never-there"));
        QVERIFY(!reg.value(Registry::LocalMachine, "SOFTWARE\\Korvanest", "Path").isValid());
        QCOMPARE(reg.stringValue(Registry::LocalMachine, "SOFTWARE\\Korvanest", "DeviceId"),
                 QString("d"));

        QVERIFY(!reg.removeKey(Registry::ClassesRoot, QString()));  // a whole hive: refused
        QVERIFY(reg.keyExists(Registry::ClassesRoot, "KorvanestFile"));
        // Removal ignores case and takes the subkeys along. The sibling whose name only shares the
        // prefix is kept, as checked below.
        QVERIFY(reg.removeKey(Registry::ClassesRoot, "korvanestfile"));
        QVERIFY(!reg.keyExists(Registry::ClassesRoot, "KorvanestFile"));
        QVERIFY(!reg.keyExists(Registry::ClassesRoot, "KorvanestFile\\Shell\\Open\\Command"));
        QCOMPARE(reg.stringValue(Registry::ClassesRoot, "KorvanestFileOther", ""), QString("keep"));
    }

    void damagedFile() {
        QVERIFY(QDir().mkpath(QFileInfo(file_).absolutePath()));
        QFile f(file_);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // CRLF endings, a value before any key header, a non-eight-digit DWORD, text after a
        // closing quote and a comment line are mixed with valid lines. Lowercase hex 0000000a must
        // read as 10.
        f.write(
            "\"orphan\"=\"no key yet\"\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\K]\r\n"
            "\"Good\"=\"yes\"\r\n"
            "\"Unterminated=\"x\n"
            "\"BadDword\"=dword:12\n"
            "\"Trailing\"=\"x\" junk\n"
            "; a comment\n"
            "@=\"default\"\n"
            "\xff\xfe garbage\n"
            "\"Num\"=dword:0000000a\n");
        f.close();
        Registry reg(file_);
        QCOMPARE(reg.stringValue(Registry::LocalMachine, "SOFTWARE\\K", "Good"), QString("yes"));
        QCOMPARE(reg.stringValue(Registry::LocalMachine, "SOFTWARE\\K", ""), QString("default"));
        QCOMPARE(reg.value(Registry::LocalMachine, "SOFTWARE\\K", "Num").toUInt(), 10u);
        QVERIFY(!reg.value(Registry::LocalMachine, "SOFTWARE\\K", "BadDword").isValid());
        QVERIFY(!reg.value(Registry::LocalMachine, "SOFTWARE\\K", "Trailing").isValid());
        // A change keeps what could be read.
        QVERIFY(reg.setString(Registry::LocalMachine, "SOFTWARE\\K", "New", "n"));
        QCOMPARE(reg.stringValue(Registry::LocalMachine, "SOFTWARE\\K", "Good"), QString("yes"));
    }

    // A NUL byte used to end the text for the reader: every later line was
    // hidden, and the next write deleted them.
    void nulByteHidesNothing() {
        QVERIFY(QDir().mkpath(QFileInfo(file_).absolutePath()));
        QVERIFY(QFile::copy(
            QStringLiteral(ZOV_FUZZ_CORPUS_DIR "/registry_file/registry-nul-byte.ini"), file_));
        // Makes the copy owner-writable whatever the source's mode, because the setString below
        // must succeed.
        QFile::setPermissions(file_, QFile::ReadOwner | QFile::WriteOwner);
        Registry reg(file_);
        const QString withNul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
        // The NUL is part of the value, and the lines after it in the file must still be read.
        QCOMPARE(reg.stringValue(Registry::CurrentUser, "A", "x"), withNul);
        QCOMPARE(reg.stringValue(Registry::CurrentUser, "B", "y"), QString("kept?"));
        QCOMPARE(reg.value(Registry::CurrentUser, "B", "z").toUInt(), 7u);

        QVERIFY(reg.setString(Registry::CurrentUser, "C", "w", "new"));
        QCOMPARE(reg.stringValue(Registry::CurrentUser, "A", "x"), withNul);
        QCOMPARE(reg.stringValue(Registry::CurrentUser, "B", "y"), QString("kept?"));
        QCOMPARE(reg.value(Registry::CurrentUser, "B", "z").toUInt(), 7u);
        // Written back escaped, never as a raw NUL.
        QVERIFY(!readAll(file_).contains('\0'));

        // A raw NUL around the literal text backslash-zero: the escape chosen for NUL must not be
        // confused with text that already looks like it.
        const QString odd = QChar(0) + QStringLiteral("\\0") + QChar(0);
        QVERIFY(reg.setString(Registry::CurrentUser, "A", "odd", odd));
        QCOMPARE(Registry(file_).stringValue(Registry::CurrentUser, "A", "odd"), odd);
    }

    // Lines the reader does not take in stay where they were across writes.
    void unreadLinesSurviveWrites() {
        QVERIFY(QDir().mkpath(QFileInfo(file_).absolutePath()));
        QFile f(file_);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(
            "\"orphan\"=\"no key yet\"\n"
            "[HKEY_CURRENT_USER\\K]\n"
            "\"Good\"=\"yes\"\n"
            "; a comment\n"
            "\"Trailing\"=\"x\" junk\n"
            "\xff\xfe garbage\n"
            "[HKEY_CURRENT_USER\\L]\n"
            "\"Other\"=dword:00000002\n");
        f.close();
        Registry reg(file_);
        QVERIFY(reg.setString(Registry::CurrentUser, "K", "New", "n"));
        QVERIFY(reg.removeValue(Registry::CurrentUser, "L", "Other"));
        const QByteArray after = readAll(file_);
        // The value line that has no key stays first.
        QVERIFY(after.startsWith("\"orphan\"=\"no key yet\"\n"));
        const int k = after.indexOf("[HKEY_CURRENT_USER\\K]");
        const int l = after.indexOf("[HKEY_CURRENT_USER\\L]");
        QVERIFY(k > 0 && l > k);
        for (const char* line :
             {"; a comment\n", "\"Trailing\"=\"x\" junk\n", "\xff\xfe garbage\n"}) {
            const int at = after.indexOf(line);
            // Each unreadable line stays inside its own section, after the K header and before the
            // L header.
            QVERIFY2(at > k && at < l, line);
        }
        QCOMPARE(reg.stringValue(Registry::CurrentUser, "K", "New"), QString("n"));
        QCOMPARE(reg.stringValue(Registry::CurrentUser, "K", "Good"), QString("yes"));
    }

    // One key with 80,000 values took half a minute per read when each line
    // searched the values before it.
    void manyValuesInOneKey() {
        QVERIFY(QDir().mkpath(QFileInfo(file_).absolutePath()));
        QByteArray text = "[HKEY_CURRENT_USER\\Many]\n";
        constexpr int kValues = 80000;
        for (int i = 0; i < kValues; ++i) {
            text += "\"v" + QByteArray::number(i) +
                    "\"=dword:" + QByteArray::number(i, 16).rightJustified(8, '0') + '\n';
        }
        text += "\"V0\"=\"again\"\n";  // the same name in other letters replaces it
        QFile f(file_);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        Registry reg(file_);
        QCOMPARE(reg.value(Registry::CurrentUser, "Many", "v79999").toUInt(), 79999u);
        // The later "V0" line replaced "v0" because names ignore case.
        QCOMPARE(reg.stringValue(Registry::CurrentUser, "Many", "v0"), QString("again"));
        // The write and the later read must also finish in reasonable time at this size.
        QVERIFY(reg.setDword(Registry::CurrentUser, "Many", "last", 1));
        QCOMPARE(reg.value(Registry::CurrentUser, "Many", "v12345").toUInt(), 12345u);
    }

    void oversizedFileIsNotOverwritten() {
        QVERIFY(QDir().mkpath(QFileInfo(file_).absolutePath()));
        QFile f(file_);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A 17 MiB file of zero bytes.
        QVERIFY(f.resize(17 * 1024 * 1024));
        f.close();
        Registry reg(file_);
        QVERIFY(!reg.setString(Registry::LocalMachine, "SOFTWARE\\K", "x", "y"));
        // The refused write left the file untouched.
        QCOMPARE(QFileInfo(file_).size(), qint64(17 * 1024 * 1024));
    }

    void writersInOtherProcessesLoseNothing() {
        constexpr int kChildren = 4;
        constexpr int kValues = 15;
        QVERIFY(Registry(file_).setString(Registry::CurrentUser, "Start", "", "s"));
        pid_t pids[kChildren];
        for (int c = 0; c < kChildren; ++c) {
            // Each child writes 15 DWORDs under its own key. The parent then expects all 60 values
            // plus "Start", so no write may lose another process's values.
            pids[c] = ::fork();
            QVERIFY(pids[c] >= 0);
            if (pids[c] == 0) {
                Registry reg(file_);
                bool ok = true;
                for (int i = 0; i < kValues; ++i) {
                    // setDword is on the left so it still runs after an earlier failure, and any
                    // false makes the child exit with 1.
                    ok = reg.setDword(Registry::CurrentUser, QString("Child%1").arg(c),
                                      QString("v%1").arg(i), quint32(i)) &&
                         ok;
                }
                ::_exit(ok ? 0 : 1);
            }
        }
        for (pid_t pid : pids) {
            int status = 0;
            QCOMPARE(::waitpid(pid, &status, 0), pid);
            // Exit code 0 means every setDword in that child returned true.
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        Registry reg(file_);
        for (int c = 0; c < kChildren; ++c) {
            for (int i = 0; i < kValues; ++i) {
                QCOMPARE(reg.value(Registry::CurrentUser, QString("Child%1").arg(c),
                                   QString("v%1").arg(i)),
                         QVariant(uint(i)));
            }
        }
        QCOMPARE(reg.stringValue(Registry::CurrentUser, "Start", ""), QString("s"));
    }

    void desktopEntryQuoting_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/opt/zov/zov"
                               << "Exec=/opt/zov/zov %f";
        QTest::newRow("space") << "/opt/my app/zov"
                               << "Exec=\"/opt/my app/zov\" %f";
        QTest::newRow("specials") << "/opt/a\"b$c%d\\e`f/zov"
                                  << "Exec=\"/opt/a\\\\\"b\\\\$c%%d\\\\\\\\e\\\\`f/zov\" %f";
        QTest::newRow("percent only") << "/opt/100%/zov"
                                      << "Exec=/opt/100%%/zov %f";
    }

    void desktopEntryQuoting() {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        DesktopEntry entry;
        entry.name = QStringLiteral("墨图岛");
        entry.exec = QStringList{program, "%f"};
        entry.mimeTypes = QStringList{"application/x-korvanest"};
        entry.categories = QStringList{"Graphics"};
        entry.noDisplay = true;
        const QString text = QString::fromUtf8(entry.toText());
        // toText yields UTF-8 bytes, and the Exec line must match one whole line exactly.
        QVERIFY2(text.split('\n').contains(exec), qPrintable(text));

        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        if (validator.isEmpty()) {
            QSKIP("desktop-file-validate is not installed");
        }
        const QString path = tmp_.filePath(
            QString("entry-%1.desktop").arg(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY(entry.writeTo(path, QFile::ReadOwner | QFile::WriteOwner));
        QProcess check;
        check.start(validator, {path});
        QVERIFY(check.waitForFinished(30000));
        // The validator's output is shown when it rejects the file.
        QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
    }
};

QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
