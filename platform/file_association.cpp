/*
 * Registers a file type and its opening program in the user's data folders. It writes a
 * shared-mime-info package that maps extensions to a MIME type, and a hidden desktop entry that
 * opens that type with the given program. notifyChanged runs the freedesktop cache tools over the
 * same folders that write fills.
 */
#include "platform/file_association.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamWriter>

#include "platform/desktop_entry.h"
#include "platform/shell_link.h"

namespace {

// Each tool gets thirty seconds plus a one-second kill wait, so notifyChanged can block its thread
// for about a minute.
constexpr int kToolTimeoutMs = 30000;

QString dataHome() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// A tool that is not on PATH, or a folder that does not exist yet, is skipped silently. The tool's
// output is discarded and its errors go to this process's stderr.
void runTool(const QString& name, const QString& folder) {
    const QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty() || !QDir(folder).exists()) {
        return;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, QStringList{folder});
    if (!process.waitForFinished(kToolTimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qDebug() << "file association:" << name << "failed on" << folder;
        // Also reached on a timeout. The short wait reaps a process that was still running when
        // killed.
        process.kill();
        process.waitForFinished(1000);
    }
}

}  // namespace

QString FileAssociation::mimePackagePath() {
    return QDir(dataHome()).absoluteFilePath(QStringLiteral("mime/packages/korvanest.xml"));
}

QString FileAssociation::desktopEntryPath() {
    return QDir(ShellLink::programsFolder()).absoluteFilePath(QStringLiteral("korvanest.desktop"));
}

// Example: the extensions {".foo", ".bar"} give two glob elements, "*.foo" and "*.bar", under one
// mime-type. An empty list gives a type with no globs.
QByteArray FileAssociation::mimePackageXml(const QString& mimeType, const QString& description,
                                           const QStringList& extensions) {
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeDefaultNamespace(
        QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    writer.writeStartElement(QStringLiteral("mime-info"));
    writer.writeStartElement(QStringLiteral("mime-type"));
    writer.writeAttribute(QStringLiteral("type"), mimeType);
    writer.writeTextElement(QStringLiteral("comment"), description);
    for (const QString& extension : extensions) {
        writer.writeEmptyElement(QStringLiteral("glob"));
        writer.writeAttribute(QStringLiteral("pattern"), QLatin1Char('*') + extension);
    }
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
    return xml;
}

// Both files are attempted on their own, so a failed MIME package still leaves the desktop entry
// written. The result is false if either write failed.
bool FileAssociation::write(const QString& mimeType, const QString& description,
                            const QStringList& extensions, const QString& appName,
                            const QString& programPath) {
    bool ok = true;

    const QString xmlPath = mimePackagePath();
    QSaveFile xml(xmlPath);
    const QByteArray bytes = mimePackageXml(mimeType, description, extensions);
    // mkpath succeeds when the folder already exists, so only a failure to create it stops the
    // write.
    if (!QDir().mkpath(QFileInfo(xmlPath).absolutePath()) || !xml.open(QIODevice::WriteOnly) ||
        xml.write(bytes) != bytes.size() || !xml.commit()) {
        qDebug() << "file association: cannot write" << xmlPath;
        ok = false;
    }

    // Hidden from the menu: the menu links are a separate choice of the user.
    DesktopEntry entry;
    entry.name = appName;
    entry.comment = description;
    // "%f" stays unquoted, so exactly one file path is substituted. The program path is quoted if
    // it contains a space or another reserved character.
    entry.exec = QStringList{programPath, QStringLiteral("%f")};
    entry.mimeTypes = QStringList{mimeType};
    entry.categories = QStringList{QStringLiteral("Graphics"), QStringLiteral("2DGraphics"),
                                   QStringLiteral("RasterGraphics")};
    entry.noDisplay = true;
    const QString entryPath = desktopEntryPath();
    if (!QDir().mkpath(QFileInfo(entryPath).absolutePath()) ||
        !entry.writeTo(entryPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                      QFile::ReadOther)) {
        ok = false;
    }
    return ok;
}

void FileAssociation::notifyChanged() {
    runTool(QStringLiteral("update-mime-database"),
            QDir(dataHome()).absoluteFilePath(QStringLiteral("mime")));
    runTool(QStringLiteral("update-desktop-database"), ShellLink::programsFolder());
}
