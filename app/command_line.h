#pragma once

#include <QString>
#include <QStringList>

// What `zov` was started for, read from its command line (program first):
// "setup" alone registers with flags 3; any two arguments register with the
// second as flags (0 when it is not a decimal number); one other argument is
// a document to open.
struct CommandLine {
    bool registration = false;
    int flags = 0;
    QString documentPath;

    static CommandLine parse(const QStringList& arguments);

    // The document path made absolute against `workingDir` (a later start
    // hands it to an instance running in another folder), letter case kept;
    // empty stays empty.
    QString absoluteDocumentPath(const QString& workingDir) const;
};
