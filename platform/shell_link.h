#pragma once

#include <QString>
#include <QStringList>

// Shell links: a desktop entry that starts a program, in place of a ".lnk"
// file, and the folders the shell shows them in. User locations only.
class ShellLink {
public:
    // The link file for `baseName` in `folder` ("<baseName>.desktop").
    static QString path(const QString& folder, const QString& baseName);

    // Writes a link named `baseName` that starts `target`. The folder must
    // exist. Links are marked executable, as desktops ask of trusted launchers.
    static bool create(const QString& folder, const QString& baseName, const QString& target,
                       const QStringList& categories = {});

    // The first of the user's desktop folders; empty when there is none.
    static QString desktopFolder();
    // The user's applications menu folder ($XDG_DATA_HOME/applications).
    static QString programsFolder();
};
