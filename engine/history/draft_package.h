#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <vector>

class DraftData;
class ExportDraftInfo;
class QFileInfo;

// The ".zov" document package: the files of a draft's data folder packed
// behind a PackageHeader, with an ExportDraftInfo index at the end. Documents
// come from anyone, so the reader treats every field as hostile: see
// importPackage.

// Packs the data folder of the one draft in `drafts` into `targetPath`. Several
// drafts, none, a target that is a folder, or any member file that cannot be
// read whole: false, and the document at the target stays as it was. The new
// document is written to `targetPath` + ".tmp" and renamed over the target.
bool exportPackage(const QString& targetPath, const QList<DraftData*>& drafts);

// One member file of a package: where its bytes are read from, the path it
// takes inside the package ("/" + its path inside the data folder) and its
// size when it was listed.
struct PackageMember {
    QString path;
    QString entry;
    qint64 size = 0;
};

// Lists `file` as the member `entry` when it is a plain file (links are not
// packed) and the entry is a path the reader accepts; false otherwise.
bool addPackageMember(const QString& entry, const QFileInfo& file, QList<PackageMember>* members);

// Writes a package of `members` in their order, indexed by a copy of `info`
// whose file table is made from them. Same rules as exportPackage: written to
// `targetPath` + ".tmp" and renamed over the target; false (the target as it
// was) when the target is a folder, a member cannot be read whole or a write
// fails.
bool writePackageFile(const QString& targetPath, const ExportDraftInfo& info,
                      const QList<PackageMember>& members);

// Reads the document at `packagePath` into the data folder that the installed
// DocumentDraftMatcher chooses and returns its draft (at most one). The older
// zip form is unpacked into `extractionFolder`, a scratch folder that is
// removed before returning. `error` receives the message for the user, empty
// when there was nothing to say (for example a file that is no document).
//
// Nothing is written for a refused document: the header, the index and every
// index entry (its path and where its bytes lie) are checked before the
// matcher is asked or any file is made.
std::vector<std::unique_ptr<DraftData>> importPackage(const QString& packagePath,
                                                      const QString& extractionFolder,
                                                      QString& error,
                                                      const QString& parentFolderId);
std::vector<std::unique_ptr<DraftData>> importPackageSimple(const QString& packagePath,
                                                            const QString& extractionFolder,
                                                            QString& error);

// The draft whose "info" record lies in `dataFolder`, or null with an error text.
std::unique_ptr<DraftData> loadDraftData(const QString& dataFolder, QString& error);
