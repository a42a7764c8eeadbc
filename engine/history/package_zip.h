#pragma once

#include <QString>

#include "engine/history/package_header.h"

// The older form of a ".zov" document: a ZIP archive holding one package.
// Entries are read one by one and checked; none is ever written by its stored
// name, and only the one package is extracted, under a fixed name. The
// package's header is inflated and judged first: an entry that is no package,
// or whose header disagrees with the size the archive gives it, is refused
// with nothing written, and no more than the header's own file size is ever
// inflated, so a small archive cannot make us write gigabytes of nothing.
struct PackageZipResult {
    enum Kind {
        NotAnArchive,  // not a ZIP file, or one without any file entry
        Extracted,     // `path` is the extracted package
        SeveralFiles,  // more than one file entry
        Refused,       // an unsafe name, a link entry, too large, or damaged
        NotAPackage,   // the one file's head is no package of its size: see `head`
    };
    Kind kind = NotAnArchive;
    QString path;
    PackageHeadCheck head = PackageHeadCheck::Sound;
};

// Largest package taken from an archive, which bounds what a hostile archive
// can make us write.
constexpr qint64 kMaxZippedPackageSize = qint64(1) << 31;

// Looks at the archive at `zipPath` and extracts its one file into `folder`
// (which must exist) as "document.zov".
PackageZipResult extractZippedPackage(const QString& zipPath, const QString& folder);
