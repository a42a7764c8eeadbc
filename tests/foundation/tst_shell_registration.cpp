/*
 * Tests shell registration: the registry values describing the program's file types and uninstall
 * entry, and the flag bits of registerShell that create links, registry data and file-association
 * files. It also covers the device identifier, taken from a hardware address or made at random and
 * kept in the registry, and the image import limit by vip id and level. Before each case the XDG
 * data, config and cache folders and HOME are pointed at fresh folders, so links and registry
 * files written by one case do not appear in the next.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <future>

#include "foundation/setting.h"
#include "foundation/shell_registration.h"
#include "platform/file_association.h"
#include "platform/registry.h"
#include "platform/shell_link.h"

namespace {

// Path and DeviceId are kept under this LocalMachine key, and kUninstall is the uninstall entry's
// key.
const QString kSoftware = QStringLiteral("SOFTWARE\\Korvanest");
const QString kUninstall =
    QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Korvanest");

// 32 lowercase hex digits, the length of an MD5 digest in hex.
bool isHexId(const QString& id) {
    return QRegularExpression("^[0-9a-f]{32}$").match(id).hasMatch();
}

}  // namespace

class TestShellRegistration : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    QString home_;

    // Points the user folders at a fresh set for each case.
    void freshUserFolders() {
        static int n = 0;
        home_ = tmp_.filePath(QString::number(++n));
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            const QString path = home_ + '/' + name;
            QVERIFY(QDir().mkpath(path));
            qputenv(name, QFile::encodeName(path));
        }
        // The desktop folder is made so desktop links have a place to go; noDesktopFolder removes
        // it again.
        QVERIFY(QDir().mkpath(home_ + "/home/Desktop"));
        qputenv("HOME", QFile::encodeName(home_ + "/home"));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(tmp_.isValid()); }

    void init() { freshUserFolders(); }

    // Each value is keyed as "HIVE\key|name", with an empty name for a key's default value. The
    // final count makes any added or dropped value fail the test.
    void windowsForm() {
        QMap<QString, QVariant> values;
        for (const ShellRegistryValue& v : shellRegistryValues("C:\\Apps\\X\\zov.exe", true)) {
            values.insert(Registry::hiveName(v.hive) + '\\' + v.key + '|' + v.name, v.data);
        }
        const QString root = "HKEY_CLASSES_ROOT\\";
        const QString uninstall = "HKEY_LOCAL_MACHINE\\" + kUninstall + '|';
        QCOMPARE(values.value(root + ".zov|"), QVariant("KorvanestFile"));
        QCOMPARE(values.value(root + ".bru|"), QVariant("KorvanestFile"));
        QCOMPARE(values.value(root + "KorvanestFile|"), QVariant("墨图岛文件"));
        QCOMPARE(values.value(root + "KorvanestFile\\Shell\\Open\\Command|"),
                 QVariant("\"C:\\Apps\\X\\zov.exe\" \"%1\""));
        QCOMPARE(values.value(root + "KorvanestFile\\DefaultIcon|"),
                 QVariant("C:\\Apps\\X\\icons\\file.png"));
        QCOMPARE(values.value(uninstall + "DisplayName"), QVariant("墨图岛"));
        QCOMPARE(values.value(uninstall + "DisplayIcon"), QVariant("\"C:\\Apps\\X\\zov.exe\",0"));
        QCOMPARE(values.value(uninstall + "InstallLocation"), QVariant("C:\\Apps\\X"));
        // These flags are unsigned 1 rather than text.
        QCOMPARE(values.value(uninstall + "NoModify"), QVariant(uint(1)));
        QCOMPARE(values.value(uninstall + "NoRepair"), QVariant(uint(1)));
        QCOMPARE(values.value(uninstall + "UninstallString"),
                 QVariant("\"C:\\Apps\\X\\purgo.exe\""));
        QCOMPARE(values.value("HKEY_LOCAL_MACHINE\\" + kSoftware + "|Path"),
                 QVariant("C:\\Apps\\X"));
        QCOMPARE(values.size(), 13);
    }

    // Bit 1 makes the links and bit 2 the registry and association files. 4|8|2 is 14, so only the
    // registry is expected.
    void flags_data() {
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("links");
        QTest::addColumn<bool>("registry");
        QTest::newRow("0: nothing") << 0 << false << false;
        QTest::newRow("1: links") << 1 << true << false;
        QTest::newRow("2: registry") << 2 << false << true;
        QTest::newRow("3: both") << 3 << true << true;
        QTest::newRow("other bits ignored") << (4 | 8 | 2) << false << true;
    }

    void flags() {
        QFETCH(int, flags);
        QFETCH(bool, links);
        QFETCH(bool, registry);
        registerShell(flags);

        const QString menu = ShellLink::programsFolder() + "/墨图岛";
        QCOMPARE(QFileInfo::exists(home_ + "/home/Desktop/墨图岛.desktop"), links);
        QCOMPARE(QFileInfo::exists(menu + "/墨图岛.desktop"), links);
        QCOMPARE(QFileInfo::exists(menu + "/卸载墨图岛.desktop"), links);

        Registry reg;
        QCOMPARE(QFileInfo::exists(reg.filePath()), registry);
        QCOMPARE(QFileInfo::exists(FileAssociation::mimePackagePath()), registry);
        QCOMPARE(QFileInfo::exists(FileAssociation::desktopEntryPath()), registry);
        // Every value built for the running program, with false as the second argument, must read
        // back unchanged from the registry file.
        if (registry) {
            for (const ShellRegistryValue& v :
                 shellRegistryValues(QCoreApplication::applicationFilePath(), false)) {
                QCOMPARE(reg.value(v.hive, v.key, v.name), v.data);
            }
            // The device identifier is not part of the registration.
            QVERIFY(!reg.value(Registry::LocalMachine, kSoftware, "DeviceId").isValid());
        }
        if (links) {
            QFile link(menu + "/卸载墨图岛.desktop");
            QVERIFY(link.open(QIODevice::ReadOnly));
            // The uninstall link must run "purgo" from the program's own folder.
            QVERIFY(link.readAll().contains(
                "\nExec=" + QFile::encodeName(QCoreApplication::applicationDirPath()) +
                "/purgo\n"));
        }
    }

    void noDesktopFolder() {
        // Nothing to put the desktop link in: the menu links are still made.
        QVERIFY(QDir(home_ + "/home/Desktop").removeRecursively());
        registerShell(1);
        QVERIFY(!QFileInfo::exists(home_ + "/home/Desktop"));
        QVERIFY(QFileInfo::exists(ShellLink::programsFolder() + "/墨图岛/墨图岛.desktop"));
    }

    // A stored identifier is returned as it is, even if it is not hex, whatever address is passed,
    // including none.
    void storedIdentifierIsKept() {
        Registry reg;
        QVERIFY(reg.setString(Registry::LocalMachine, kSoftware, "DeviceId", "not-hex at all"));
        QCOMPARE(deriveDeviceId(reg, "AA:BB:CC:DD:EE:FF"), QString("not-hex at all"));
        QCOMPARE(deriveDeviceId(reg, QString()), QString("not-hex at all"));
    }

    // The identifier is the MD5 hex of the lowercased address and is stored. Deleting it and
    // deriving it again gives the same value because the address is unchanged.
    void identifierFromHardwareAddress() {
        Registry reg;
        const QString expected = QString::fromLatin1(
            QCryptographicHash::hash("aa:bb:cc:0d:ee:ff", QCryptographicHash::Md5).toHex());
        QCOMPARE(deriveDeviceId(reg, "AA:BB:CC:0D:EE:FF"), expected);
        QCOMPARE(reg.stringValue(Registry::LocalMachine, kSoftware, "DeviceId"), expected);
        // The same machine keeps its identifier after the value is deleted.
        QVERIFY(reg.removeValue(Registry::LocalMachine, kSoftware, "DeviceId"));
        QCOMPARE(deriveDeviceId(reg, "AA:BB:CC:0D:EE:FF"), expected);
    }

    // Without an address, two separate registry files get different random 32-hex identifiers, and
    // a second call on the first file returns its stored one.
    void identifierWithoutHardwareAddress() {
        Registry first(home_ + "/first.ini");
        Registry second(home_ + "/second.ini");
        const QString a = deriveDeviceId(first, QString());
        const QString b = deriveDeviceId(second, QString());
        QVERIFY2(isHexId(a), qPrintable(a));
        QVERIFY2(isHexId(b), qPrintable(b));
        QVERIFY(a != b);
        QCOMPARE(deriveDeviceId(first, QString()), a);
    }

    // deviceId runs on two threads at once. The address is either empty or six uppercase hex pairs
    // joined by colons.
    void processIdentifier() {
        // Both first callers get the one identifier, and it is stored.
        std::future<QString> other = std::async(std::launch::async, [] { return deviceId(); });
        const QString mine = deviceId();
        QCOMPARE(other.get(), mine);
        QVERIFY2(isHexId(mine), qPrintable(mine));
        QCOMPARE(Registry().stringValue(Registry::LocalMachine, kSoftware, "DeviceId"), mine);
        const QString mac = macAddress();
        QVERIFY2(mac.isEmpty() ||
                     QRegularExpression("^([0-9A-F]{2}:){5}[0-9A-F]{2}$").match(mac).hasMatch(),
                 qPrintable(mac));
    }

    // The rows expect 10 for vip 3 and 7, 5 for vip 1 and 2 whatever the level, 1 for a non-zero
    // level without vip (including -1), and 0 otherwise.
    void importLimit_data() {
        QTest::addColumn<int>("vipId");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("limit");
        QTest::newRow("vip 7") << 7 << 0 << 10;
        QTest::newRow("vip 3") << 3 << 5 << 10;
        QTest::newRow("vip 2") << 2 << 0 << 5;
        QTest::newRow("vip 1") << 1 << 9 << 5;
        QTest::newRow("no vip, level 3") << 0 << 3 << 1;
        QTest::newRow("negative vip, level -1") << -1 << -1 << 1;
        QTest::newRow("no vip, level 0") << 0 << 0 << 0;
    }

    void importLimit() {
        QFETCH(int, vipId);
        QFETCH(int, level);
        QFETCH(int, limit);
        // importImageLimit reads vipId and level from the shared Setting instance's user group, so
        // it must agree with the pure function.
        QCOMPARE(importImageLimitFor(vipId, level), limit);
        setting::User& user = Setting::instance()->user;
        user.vipId = vipId;
        user.level = level;
        QCOMPARE(importImageLimit(), limit);
    }
};

QTEST_GUILESS_MAIN(TestShellRegistration)
#include "tst_shell_registration.moc"
