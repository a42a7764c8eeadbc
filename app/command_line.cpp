/*
 * Reads the start arguments, program name first, into a `CommandLine` and resolves the document
 * path against a working folder.
 */
#include "app/command_line.h"

#include <QDir>

CommandLine CommandLine::parse(const QStringList& arguments) {
    CommandLine result;
    if (arguments.size() >= 3) {
        result.registration = true;
        bool ok = false;
        // A non-numeric third argument still means registration, with flags 0.
        const int flags = arguments.at(2).toInt(&ok, 10);
        result.flags = ok ? flags : 0;
    } else if (arguments.size() == 2 && arguments.at(1) == QLatin1String("setup")) {
        result.registration = true;
        result.flags = 3;
    } else if (arguments.size() == 2) {
#ifdef Q_OS_WIN
        // On Windows the path is lower-cased here, and `absoluteDocumentPath` resolves that
        // lower-cased form.
        result.documentPath = arguments.at(1).toLower();
#else
        // Paths are case-sensitive here.
        result.documentPath = arguments.at(1);
#endif
    }
    return result;
}

QString CommandLine::absoluteDocumentPath(const QString& workingDir) const {
    if (documentPath.isEmpty()) {
        return QString();
    }
    // A relative path is joined to `workingDir`, and "." and ".." are collapsed; an absolute path
    // is only cleaned.
    return QDir::cleanPath(QDir(workingDir).absoluteFilePath(documentPath));
}
