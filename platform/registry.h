#pragma once

#include <QString>
#include <QVariant>

// The program's registry: hives, keys and typed values as the Windows
// registry keeps them, stored for the user in one text file so that the
// installer, the program and the uninstaller all see the same entries.
//
// File format ("registry.ini", UTF-8, LF line ends), one section per key:
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Korvanest]
//   @="the key's default value"
//   "Path"="/opt/korvanest"
//   "NoModify"=dword:00000001
//
// "@" is the unnamed default value. String data is quoted, with \\, \", \n,
// \r and U+0000 (\0) escaped; DWORD data is eight hexadecimal digits. Key and
// value names compare without regard to letter case and keep the spelling
// first written. Lines that do not parse (and comments, ";") are ignored when
// reading but kept: the next write puts them back in their section.
//
// Every change is written at once under a lock file, to a temporary name that
// is flushed and renamed over the old file: a reader in another process never
// sees half a file, and two writers never lose each other's values.
class Registry {
public:
    enum Hive { ClassesRoot, CurrentUser, LocalMachine };

    // The file in the user's config folder: $XDG_CONFIG_HOME/Korvanest/registry.ini.
    Registry();
    // Another file (tests).
    explicit Registry(const QString& filePath);

    static QString defaultFilePath();
    QString filePath() const { return path_; }

    // An empty name sets the key's default value. Missing keys are created.
    bool setString(Hive hive, const QString& key, const QString& name, const QString& data);
    bool setDword(Hive hive, const QString& key, const QString& name, quint32 data);

    // A QString for string values, a uint for DWORD values, an invalid
    // QVariant when the key or the value does not exist.
    QVariant value(Hive hive, const QString& key, const QString& name) const;
    QString stringValue(Hive hive, const QString& key, const QString& name) const;
    bool keyExists(Hive hive, const QString& key) const;

    // True when the value is gone afterwards (also when it never existed).
    bool removeValue(Hive hive, const QString& key, const QString& name);
    // Removes the key with all its values and subkeys; true when gone afterwards.
    bool removeKey(Hive hive, const QString& key);

    // Every change is on the disk when its call returns; kept so callers can
    // mark the points where the registry is expected to be on disk.
    bool flush() { return true; }

    static QString hiveName(Hive hive);

private:
    QString path_;
};
