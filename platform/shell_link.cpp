/*
 * Writes program launchers as desktop entries and finds the user's desktop and applications
 * folders. create fills a DesktopEntry with the base name, the target as a one-element command
 * line and the categories, then writes it at the file path() names, with mode 0755.
 */
#include "platform/shell_link.h"

#include <QDir>
#include <QStandardPaths>

#include "platform/desktop_entry.h"

QString ShellLink::path(const QString& folder, const QString& baseName) {
    return QDir(folder).absoluteFilePath(baseName + QStringLiteral(".desktop"));
}

bool ShellLink::create(const QString& folder, const QString& baseName, const QString& target,
                       const QStringList& categories) {
    if (folder.isEmpty() || baseName.isEmpty() || !QDir(folder).exists()) {
        return false;
    }
    DesktopEntry entry;
    entry.name = baseName;
    entry.exec = QStringList{target};
    entry.categories = categories;
    return entry.writeTo(path(folder, baseName),
                         QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                             QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

QString ShellLink::desktopFolder() {
    // value(0) yields an empty string when no desktop location is listed.
    return QStandardPaths::standardLocations(QStandardPaths::DesktopLocation).value(0);
}

QString ShellLink::programsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
}
