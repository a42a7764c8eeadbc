/*
 * Runs the built zov program in a child process the way the installer does, with HOME and the XDG
 * data, config, cache and runtime folders pointed into a fresh numbered subfolder of one temporary
 * directory. It then reads back what the program wrote: the registry ini, the desktop entries and
 * the MIME package. Table rows also check CommandLine::parse on its own, without a child process.
 * Each run gets its own subfolder, so a case never sees files left by an earlier one.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include "app/command_line.h"
#include "foundation/shell_registration.h"
#include "platform/registry.h"

namespace {

// An unreadable file gives an empty array, so the contains checks on it fail instead of the case
// stopping here.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Runs the built program as the installer does and checks what it leaves in
// a set of throw-away user folders.
class TestRegistration : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;

    struct Folders {
        QString home, data, config, cache;
    };

    // The static counter gives each call its own base folder, e.g. the second call writes under
    // the subfolder named 2.
    Folders run(const QStringList& arguments) {
        static int n = 0;
        const QString base = tmp_.filePath(QString::number(++n));
        Folders f{base + "/home", base + "/data", base + "/config", base + "/cache"};
        for (const QString& path : {f.data, f.config, f.cache, f.home + "/Desktop"}) {
            QDir().mkpath(path);
        }
        const QString runtime = base + "/runtime";
        QDir().mkpath(runtime);
        // Owner-only permissions, since Qt warns about an XDG_RUNTIME_DIR that others can read.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("HOME", f.home);
        env.insert("XDG_DATA_HOME", f.data);
        env.insert("XDG_CONFIG_HOME", f.config);
        env.insert("XDG_CACHE_HOME", f.cache);
        // The offscreen platform lets the program start without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess zov;
        zov.setProcessEnvironment(env);
        zov.setProcessChannelMode(QProcess::ForwardedChannels);
        zov.start(program(), arguments);
        const bool finished = zov.waitForFinished(60000);
        // After the 60-second limit the child is killed and reaped before the QProcess object goes
        // out of scope.
        if (!finished) {
            zov.kill();
            zov.waitForFinished();
        }
        // The test macros expand to a bare return, which cannot compile in a function returning
        // Folders, so they run inside a lambda; the folders are returned either way.
        [&] {
            QVERIFY2(finished, "zov did not end after registering");
            QCOMPARE(zov.exitStatus(), QProcess::NormalExit);
            QCOMPARE(zov.exitCode(), 0);
        }();
        return f;
    }

    static QString program() { return QCoreApplication::applicationDirPath() + "/zov"; }

    static void validate(const QString& path) {
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        if (validator.isEmpty()) {
            QSKIP("desktop-file-validate is not installed");
        }
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(validator, {path});
        QVERIFY(check.waitForFinished(30000));
        // Merged channels put the validator's complaints into the failure message.
        QVERIFY2(check.exitCode() == 0, check.readAll().constData());
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(tmp_.isValid()); }

    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("registration");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("document");
        QTest::newRow("none") << QStringList{"zov"} << false << 0 << "";
        // A lone second argument registers only when it is exactly "setup" and then asks for flags
        // 3; with a third argument any second word registers and the third is read as the flags, 0
        // when it is not a number.
        QTest::newRow("setup") << QStringList{"zov", "setup"} << true << 3 << "";
        QTest::newRow("setup 2") << QStringList{"zov", "setup", "2"} << true << 2 << "";
        QTest::newRow("any first") << QStringList{"zov", "whatever", "1"} << true << 1 << "";
        QTest::newRow("not a number") << QStringList{"zov", "setup", "x"} << true << 0 << "";
        QTest::newRow("three arguments") << QStringList{"zov", "a", "3", "b"} << true << 3 << "";
        QTest::newRow("other case") << QStringList{"zov", "Setup"} << false << 0 << "Setup";
        QTest::newRow("document") << QStringList{"zov", "/home/a/Work.zov"} << false << 0
                                  << "/home/a/Work.zov";
    }

    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, registration);
        QFETCH(int, flags);
        QFETCH(QString, document);
        const CommandLine parsed = CommandLine::parse(arguments);
        QCOMPARE(parsed.registration, registration);
        QCOMPARE(parsed.flags, flags);
        QCOMPARE(parsed.documentPath, document);
    }

    // Flags 3 asks for everything, the desktop link and start menu entries included; each of the
    // 13 expected registry values must be read back from the ini under the config folder.
    void setupRegistersEverything() {
        const Folders f = run({"setup", "3"});

        Registry reg(f.config + "/Korvanest/registry.ini");
        const QList<ShellRegistryValue> expected = shellRegistryValues(program(), false);
        QCOMPARE(expected.size(), 13);
        for (const ShellRegistryValue& v : expected) {
            QCOMPARE(reg.value(v.hive, v.key, v.name), v.data);
        }
        QCOMPARE(reg.stringValue(Registry::ClassesRoot, "KorvanestFile\\Shell\\Open\\Command", ""),
                 "\"" + program() + "\" \"%1\"");

        const QString association = f.data + "/applications/korvanest.desktop";
        validate(association);
        const QByteArray entry = readAll(association);
        QVERIFY(entry.contains("\nMimeType=application/x-korvanest;\n"));
        QVERIFY(entry.contains("\nExec=" + QFile::encodeName(program()) + " %f\n"));
        validate(f.home + "/Desktop/墨图岛.desktop");
        validate(f.data + "/applications/墨图岛/墨图岛.desktop");
        validate(f.data + "/applications/墨图岛/卸载墨图岛.desktop");

        // Every start element must be in the shared-mime-info namespace; globs are collected in
        // document order.
        QXmlStreamReader xml(readAll(f.data + "/mime/packages/korvanest.xml"));
        QStringList globs;
        QString type, comment;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) {
                continue;
            }
            QCOMPARE(xml.namespaceUri().toString(),
                     QString("http://www.freedesktop.org/standards/shared-mime-info"));
            if (xml.name() == QLatin1String("mime-type")) {
                type = xml.attributes().value("type").toString();
            } else if (xml.name() == QLatin1String("glob")) {
                globs << xml.attributes().value("pattern").toString();
            } else if (xml.name() == QLatin1String("comment")) {
                comment = xml.readElementText();
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(type, QString("application/x-korvanest"));
        QCOMPARE(comment, QString("墨图岛文件"));
        QCOMPARE(globs, QStringList({"*.zov", "*.bru"}));

        // shared-mime-info itself accepted the package.
        if (!QStandardPaths::findExecutable("update-mime-database").isEmpty()) {
            const QByteArray globs2 = readAll(f.data + "/mime/globs2");
            QVERIFY(globs2.contains("application/x-korvanest:*.zov\n"));
            QVERIFY(globs2.contains("application/x-korvanest:*.bru\n"));
        }
    }

    void setupWithoutLinks() {
        // Flags 2 keeps the registry and the file association but leaves out the desktop link and
        // the start menu folder.
        const Folders f = run({"setup", "2"});
        QVERIFY(QFileInfo::exists(f.config + "/Korvanest/registry.ini"));
        QVERIFY(QFileInfo::exists(f.data + "/applications/korvanest.desktop"));
        QVERIFY(!QFileInfo::exists(f.home + "/Desktop/墨图岛.desktop"));
        QVERIFY(!QFileInfo::exists(f.data + "/applications/墨图岛"));
    }
};

QTEST_GUILESS_MAIN(TestRegistration)
#include "tst_registration.moc"
