#pragma once

#include <QFileDevice>
#include <QString>
#include <QStringList>

// One freedesktop.org desktop entry of type Application: what stands in for
// a shell link and for the "open with" command of a file type.
class DesktopEntry {
public:
    QString name;
    QString comment;
    // The program, then its arguments. A field code such as "%f" is passed
    // through as it is; every other item is quoted where the format needs it.
    QStringList exec;
    QStringList mimeTypes;
    QStringList categories;
    bool noDisplay = false;

    QByteArray toText() const;

    // Writes the entry under a temporary name and renames it over `path`,
    // then gives it `permissions`. The folder must exist.
    bool writeTo(const QString& path, QFileDevice::Permissions permissions) const;

    // One argument of the Exec key, before the key's own string escaping.
    static QString quoteExecArgument(const QString& argument);
    // The escaping of a value of type string or localestring.
    static QString escapeValue(const QString& value);
};
