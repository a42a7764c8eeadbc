#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// File types and the program that opens them, the freedesktop.org way: a
// shared-mime-info package naming the type by its file name patterns, and a
// hidden desktop entry that opens files of that type. User locations only.
class FileAssociation {
public:
    // $XDG_DATA_HOME/mime/packages/korvanest.xml
    static QString mimePackagePath();
    // $XDG_DATA_HOME/applications/korvanest.desktop
    static QString desktopEntryPath();

    // The shared-mime-info XML of one type matched by the given extensions
    // (".zov" gives the pattern "*.zov").
    static QByteArray mimePackageXml(const QString& mimeType, const QString& description,
                                     const QStringList& extensions);

    // Writes the type package and the opening entry for `programPath`; the
    // program gets the file path as its one argument. True when both are written.
    static bool write(const QString& mimeType, const QString& description,
                      const QStringList& extensions, const QString& appName,
                      const QString& programPath);

    // Rebuilds the user's MIME and desktop caches so the shell sees the
    // change at once. Best effort: missing tools are skipped.
    static void notifyChanged();
};
