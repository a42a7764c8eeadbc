#pragma once

#include <QString>

// The older form of a ".zov" document: a ZIP archive holding one package.
// Entries are read one by one and checked; none is ever written by its stored
// name, and only the one package is extracted, under a fixed name.
struct PackageZipResult {
    enum Kind {
        NotAnArchive,  // not a ZIP file, or one without any file entry
        Extracted,     // `path` is the extracted package
        SeveralFiles,  // more than one file entry
        Refused,       // an unsafe name, a link entry, too large, or damaged
    };
    Kind kind = NotAnArchive;
    QString path;
};

// Largest package taken from an archive, which bounds what a hostile archive
// can make us write.
constexpr qint64 kMaxZippedPackageSize = qint64(1) << 31;

// Looks at the archive at `zipPath` and extracts its one file into `folder`
// (which must exist) as "document.zov".
PackageZipResult extractZippedPackage(const QString& zipPath, const QString& folder);
