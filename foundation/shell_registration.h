#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/registry.h"

// What the installer's registration run writes for the shell (file types,
// uninstall entry, install path, links), the machine's device identifier and
// the per-user limit on imported pictures.

// Bit 0 (1): the desktop link and the menu folder "墨图岛" with the program
// and uninstaller links. Bit 1 (2): the registry entries of the file types,
// the uninstall entry and the install path, with the desktop's file-type
// association, then tells the shell. Every step runs whatever the others gave.
void registerShell(int flags);

// 32 lower-case hexadecimal digits, derived once per process and kept in the
// registry; a value already stored there is returned as it is.
QString deviceId();

// The hardware address of the first interface that is up, running, not a
// loopback and has one ("AA:BB:CC:DD:EE:FF"); empty when none qualifies.
QString macAddress();

// How many pictures the signed-in user may import into one work.
int importImageLimit();

// --- the pieces of the above, for tests and for the uninstaller ---

struct ShellRegistryValue {
    Registry::Hive hive;
    QString key;
    QString name;   // empty: the key's default value
    QVariant data;  // QString, or uint for a DWORD
};

// The registry entries of bit 1, in the order they are written, for a program
// at `programPath` ("/" separated). `windowsForm` gives the paths with
// backslashes and the uninstaller as "purgo.exe", as on Windows.
QList<ShellRegistryValue> shellRegistryValues(const QString& programPath, bool windowsForm);

// Every file and folder registerShell(flags) writes for the user, in one
// list that the uninstaller removes. Shared folders the writes only make sure
// of (the menu's and the MIME packages' folders) are not listed.
struct ShellRegistrationFiles {
    QStringList files;
    QStringList folders;  // removed after their files, when empty
};
ShellRegistrationFiles shellRegistrationFiles(int flags = 3);

// Takes back what registerShell(3) wrote: the files above (links are removed
// as links, never followed), the file-type keys, the uninstall entry and the
// install path value. The key "SOFTWARE\Korvanest" and its other values (the
// device id) stay. Then tells the shell.
void unregisterShell(Registry& registry);

// The steps of deviceId() after its cache: the stored value, else one
// derived from `mac` (or a random one without it), which is then stored.
QString deriveDeviceId(Registry& registry, const QString& mac);

int importImageLimitFor(int vipId, int level);
