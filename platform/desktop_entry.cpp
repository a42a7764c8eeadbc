/*
 * Turns a DesktopEntry's fields into the text of an application desktop entry and writes that text
 * atomically. toText quotes each Exec argument and leaves bare field codes alone. It joins the
 * arguments with spaces and only then string-escapes the whole line, so quoting always comes
 * before escaping. writeTo commits toText's bytes through a save file, then applies the
 * permissions.
 */
#include "platform/desktop_entry.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>

namespace {

// Only an exact two-character code counts: "%f" passes through, while "%fx" or "a%f" is quoted
// like any other argument.
bool isFieldCode(const QString& argument) {
    return argument.size() == 2 && argument.at(0) == QLatin1Char('%') &&
           QStringLiteral("fFuUik").contains(argument.at(1));
}

// Every item, the last one included, ends in ';', and a ';' inside an item becomes "\;". Example:
// ["a", "b;c"] gives "a;b\;c;".
QString joinList(const QStringList& items) {
    QString out;
    for (const QString& item : items) {
        QString escaped = DesktopEntry::escapeValue(item);
        escaped.replace(QLatin1Char(';'), QLatin1String("\\;"));
        out += escaped + QLatin1Char(';');
    }
    return out;
}

}  // namespace

QString DesktopEntry::quoteExecArgument(const QString& argument) {
    // The characters that force quoting, and those that must be escaped
    // inside the quotes, as the desktop entry format lists them.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString out = argument;
    // Doubled first so a literal percent is never read as a field code: "50%" becomes "50%%".
    out.replace(QLatin1Char('%'), QLatin1String("%%"));
    // An empty argument is written as "" so it still counts as one argument.
    bool needsQuotes = out.isEmpty();
    for (const QChar c : out) {
        if (reserved.contains(c)) {
            needsQuotes = true;
            break;
        }
    }
    if (!needsQuotes) {
        return out;
    }
    QString quoted = QStringLiteral("\"");
    for (const QChar c : out) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
        }
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted;
}

QString DesktopEntry::escapeValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
            case '\\':
                out += QLatin1String("\\\\");
                break;
            case '\n':
                out += QLatin1String("\\n");
                break;
            case '\t':
                out += QLatin1String("\\t");
                break;
            case '\r':
                out += QLatin1String("\\r");
                break;
            default:
                out += c;
        }
    }
    return out;
}

QByteArray DesktopEntry::toText() const {
    QStringList command;
    for (const QString& argument : exec) {
        command << (isFieldCode(argument) ? argument : quoteExecArgument(argument));
    }
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.4\n");
    text += QStringLiteral("Name=%1\n").arg(escapeValue(name));
    if (!comment.isEmpty()) {
        text += QStringLiteral("Comment=%1\n").arg(escapeValue(comment));
    }
    // Escaped after the join, so a backslash already added by the quoting step is doubled again in
    // the file.
    text += QStringLiteral("Exec=%1\n").arg(escapeValue(command.join(QLatin1Char(' '))));
    text += QStringLiteral("Terminal=false\n");
    if (noDisplay) {
        text += QStringLiteral("NoDisplay=true\n");
    }
    if (!mimeTypes.isEmpty()) {
        text += QStringLiteral("MimeType=%1\n").arg(joinList(mimeTypes));
    }
    if (!categories.isEmpty()) {
        text += QStringLiteral("Categories=%1\n").arg(joinList(categories));
    }
    return text.toUtf8();
}

bool DesktopEntry::writeTo(const QString& path, QFileDevice::Permissions permissions) const {
    QSaveFile file(path);
    const QByteArray bytes = toText();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qDebug() << "desktop entry: cannot write" << path;
        return false;
    }
    // A false result here means the file was written but its permissions were not set.
    return QFile::setPermissions(path, permissions);
}
