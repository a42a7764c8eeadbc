/*
 * Registers the program with the desktop shell. It puts program and uninstaller links on the
 * desktop and in the applications menu, and writes file-type and uninstall entries built from a
 * single value list, shellRegistryValues. registerShell and shellRegistrationFiles use the same
 * flag bits, 1 for links and 2 for registration. unregisterShell removes the files that
 * shellRegistrationFiles lists and the keys taken from the same value list, so registration and
 * removal stay in step. The file also derives a per-machine device identifier, cached for the
 * process and stored in the registry, and the image-import limit for the signed-in account.
 */
#include "foundation/shell_registration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QNetworkInterface>

#include "foundation/setting.h"
#include "foundation/text_utils.h"
#include "platform/file_association.h"
#include "platform/shell_link.h"

namespace {

const QString kClassName = QStringLiteral("KorvanestFile");
const QString kUninstallKey =
    QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Korvanest");
const QString kSoftwareKey = QStringLiteral("SOFTWARE\\Korvanest");
const QString kMimeType = QStringLiteral("application/x-korvanest");

QString appName() {
    return QStringLiteral("墨图岛");
}
QString fileTypeName() {
    return QStringLiteral("墨图岛文件");
}
QString uninstallLinkName() {
    return QStringLiteral("卸载墨图岛");
}

QString programPath() {
    // Before the application object exists, the path comes from the kernel's link to the running
    // image.
    if (QCoreApplication::instance()) {
        return QCoreApplication::applicationFilePath();
    }
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString uninstallerName(bool windowsForm) {
    return windowsForm ? QStringLiteral("purgo.exe") : QStringLiteral("purgo");
}

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

void writeValue(Registry& registry, const ShellRegistryValue& value) {
    // Only values held as unsigned int (NoModify, NoRepair) become DWORDs; every other value is
    // written as a string.
    if (value.data.type() == QVariant::UInt) {
        registry.setDword(value.hive, value.key, value.name, value.data.toUInt());
    } else {
        registry.setString(value.hive, value.key, value.name, value.data.toString());
    }
}

// The menu folder "墨图岛" among the user's applications; empty without one.
QString menuFolder() {
    const QString programs = ShellLink::programsFolder();
    // Without a known programs folder there is no menu folder, and writeLinks then makes only the
    // desktop link.
    return programs.isEmpty() ? QString() : QDir(programs).absoluteFilePath(appName());
}

void writeLinks(const QString& program) {
    const QString folder = QFileInfo(program).absolutePath();
    const QString desktop = ShellLink::desktopFolder();
    if (!desktop.isEmpty()) {
        ShellLink::create(desktop, appName(), program);
    }
    const QString menu = menuFolder();
    if (menu.isEmpty()) {
        return;
    }
    // The menu folder is created when missing; unregisterShell's rmdir removes it only once it is
    // empty.
    QDir().mkpath(menu);
    const QStringList categories{QStringLiteral("Graphics"), QStringLiteral("2DGraphics"),
                                 QStringLiteral("RasterGraphics")};
    ShellLink::create(menu, appName(), program, categories);
    ShellLink::create(menu, uninstallLinkName(),
                      QDir(folder).absoluteFilePath(uninstallerName(false)), categories);
}

void writeRegistration(const QString& program) {
    Registry registry;
    const QList<ShellRegistryValue> values = shellRegistryValues(program, false);
    for (const ShellRegistryValue& value : values) {
        if (value.hive == Registry::ClassesRoot) {
            writeValue(registry, value);
        }
    }
    // The file-type values are flushed and written in the desktop form before the uninstall and
    // software entries are written.
    registry.flush();
    // What the shell reads from the file-type keys above, in the desktop's form.
    FileAssociation::write(kMimeType, fileTypeName(),
                           QStringList{QStringLiteral(".zov"), QStringLiteral(".bru")}, appName(),
                           program);
    for (const ShellRegistryValue& value : values) {
        if (value.hive == Registry::LocalMachine) {
            writeValue(registry, value);
        }
    }
    registry.flush();
    FileAssociation::notifyChanged();
}

}  // namespace

QList<ShellRegistryValue> shellRegistryValues(const QString& programPath, bool windowsForm) {
    const QChar separator = windowsForm ? QLatin1Char('\\') : QDir::separator();
    QString program = programPath;
    if (windowsForm) {
        program.replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
    // With no slash, lastIndexOf gives -1 and the folder is empty. In Windows form, C:\P\app.exe
    // becomes C:/P/app.exe with folder C:/P, and native turns both back to backslashes.
    const QString folder = program.left(qMax(0, program.lastIndexOf(QLatin1Char('/'))));
    auto native = [&](QString path) { return path.replace(QLatin1Char('/'), separator); };
    const QString nativeProgram = native(program);
    const QString nativeFolder = native(folder);

    const QString openCommand =
        QStringLiteral("\"%1\" \"%2\"").arg(nativeProgram, QStringLiteral("%1"));
    const Registry::Hive root = Registry::ClassesRoot;
    const Registry::Hive machine = Registry::LocalMachine;
    return {
        {root, QStringLiteral(".zov"), QString(), kClassName},
        {root, QStringLiteral(".bru"), QString(), kClassName},
        {root, kClassName, QString(), fileTypeName()},
        {root, kClassName + QStringLiteral("\\Shell\\Open\\Command"), QString(), openCommand},
        {root, kClassName + QStringLiteral("\\DefaultIcon"), QString(),
         native(folder + QStringLiteral("/icons/file.png"))},
        {machine, kUninstallKey, QStringLiteral("DisplayName"), appName()},
        {machine, kUninstallKey, QStringLiteral("DisplayIcon"),
         quoted(nativeProgram) + QStringLiteral(",0")},
        {machine, kUninstallKey, QStringLiteral("InstallLocation"), nativeFolder},
        {machine, kUninstallKey, QStringLiteral("Publisher"), QStringLiteral("Korvanest")},
        {machine, kUninstallKey, QStringLiteral("NoModify"), QVariant(uint(1))},
        {machine, kUninstallKey, QStringLiteral("NoRepair"), QVariant(uint(1))},
        {machine, kUninstallKey, QStringLiteral("UninstallString"),
         quoted(native(folder + QLatin1Char('/') + uninstallerName(windowsForm)))},
        {machine, kSoftwareKey, QStringLiteral("Path"), nativeFolder},
    };
}

void registerShell(int flags) {
    const QString program = programPath();
    // Bit 1 writes the links and bit 2 the file types and uninstall entry; 3 does both.
    if (flags & 1) {
        writeLinks(program);
    }
    if (flags & 2) {
        writeRegistration(program);
    }
}

ShellRegistrationFiles shellRegistrationFiles(int flags) {
    ShellRegistrationFiles out;
    if (flags & 1) {
        const QString desktop = ShellLink::desktopFolder();
        if (!desktop.isEmpty()) {
            out.files << ShellLink::path(desktop, appName());
        }
        const QString menu = menuFolder();
        if (!menu.isEmpty()) {
            out.files << ShellLink::path(menu, appName())
                      << ShellLink::path(menu, uninstallLinkName());
            out.folders << menu;
        }
    }
    if (flags & 2) {
        // On disk, the file-type registration leaves the two files that FileAssociation writes.
        out.files << FileAssociation::mimePackagePath() << FileAssociation::desktopEntryPath();
    }
    return out;
}

void unregisterShell(Registry& registry) {
    // Flag 3 lists everything registerShell can create.
    const ShellRegistrationFiles files = shellRegistrationFiles(3);
    for (const QString& file : files.files) {
        // QFile::remove unlinks a link itself, never its target.
        QFile::remove(file);
    }
    for (const QString& folder : files.folders) {
        QDir().rmdir(folder);  // only when empty
    }
    // The keys and values that registerShell(2) writes, from the same list.
    const QList<ShellRegistryValue> values = shellRegistryValues(QStringLiteral("/x/zov"), false);
    for (const ShellRegistryValue& value : values) {
        if (value.hive == Registry::LocalMachine && value.key == kSoftwareKey) {
            registry.removeValue(value.hive, value.key, value.name);
        } else {
            // The file-type keys and the uninstall entry go with their subkeys.
            const QString topKey = value.key.section(QLatin1Char('\\'), 0,
                                                     value.hive == Registry::ClassesRoot ? 0 : -1);
            registry.removeKey(value.hive, topKey);
        }
    }
    registry.flush();
    FileAssociation::notifyChanged();
}

QString deriveDeviceId(Registry& registry, const QString& mac) {
    const QString stored =
        registry.stringValue(Registry::LocalMachine, kSoftwareKey, QStringLiteral("DeviceId"));
    // A stored identifier always wins, so the value stays the same across runs and network
    // changes.
    if (!stored.isEmpty()) {
        return stored;
    }
    // The MAC is lower-cased first, so either letter case hashes to the same identifier; without a
    // MAC, newUuid() supplies one, which is then stored.
    const QString id = mac.isEmpty() ? newUuid() : md5Hex(mac.toLower());
    registry.setString(Registry::LocalMachine, kSoftwareKey, QStringLiteral("DeviceId"), id);
    registry.flush();
    return id;
}

QString deviceId() {
    // The GUI thread and the crash-dump upload may ask first at the same
    // moment; the lock makes both get the one identifier.
    static QMutex mutex;
    static QString cached;
    QMutexLocker lock(&mutex);
    if (cached.isEmpty()) {
        Registry registry;
        cached = deriveDeviceId(registry, macAddress());
    }
    return cached;
}

QString macAddress() {
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack)) {
            continue;
        }
        // Tunnels and some virtual links have no hardware address at all; an
        // identifier must not be derived from nothing.
        const QString address = interface.hardwareAddress();
        // The first interface that is up, running, not loopback and has a nonzero address wins, in
        // the order allInterfaces returns them.
        if (address.isEmpty() || address == QLatin1String("00:00:00:00:00:00")) {
            continue;
        }
        return address;
    }
    // Empty when no interface qualifies; deriveDeviceId then falls back to newUuid().
    return QString();
}

int importImageLimitFor(int vipId, int level) {
    // vipId 3 or more gives 10, and 1 or 2 gives 5. Otherwise a nonzero level gives 1 and level 0
    // gives 0, so vipId 0 with level 4 gives 1.
    if (vipId > 2) {
        return 10;
    }
    if (vipId > 0) {
        return 5;
    }
    return level != 0 ? 1 : 0;
}

int importImageLimit() {
    // Reads the user fields of the global Setting instance, so the result follows whoever is
    // signed in at the time of the call.
    const setting::User& user = Setting::instance()->user;
    return importImageLimitFor(user.vipId, user.level);
}
