#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Moving the cache folder: the checks on a chosen folder, the copy of the
// brush folder, the drafts and "en_setting" into it, and the switch of the
// settings, the engine and the brush store over to it.
namespace cache_folder {

// A folder the cache must never live in: a drive root ("D:/") or the file
// system root ("/").
bool isRootFolder(const QString& path);
// No files or sub-folders other than hidden ones.
bool isEmptyFolder(const QString& path);
// The comparison key of a folder: "\" as "/", without one trailing "/". The
// letter case counts: Linux file names are case-sensitive.
QString folderKey(const QString& path);

// One copy of a folder tree into another. A failed copy removes everything
// this copy created (files and folders, deepest first), so a retry into the
// same folder starts from the state before, and names the file that failed.
class TreeCopy {
public:
    // With includeHidden false, hidden entries are left out.
    bool copy(const QString& from, const QString& to, bool includeHidden);
    // Undoes every file and folder this object created.
    void rollback();
    QString failedPath() const { return failedPath_; }

private:
    bool copyInto(const QString& from, const QString& to, bool includeHidden);
    bool makeDir(const QString& path);

    QStringList createdFiles_;
    QStringList createdDirs_;
    QString failedPath_;
};

enum class MoveResult { Unchanged, Moved, Failed };

// Moves the cache folder to `newDir`, which the caller has checked (not a
// root, empty). In this order: copy "brushes" and "drafts" (rollback on
// failure), copy "en_setting", store the new folder in the settings and
// write the settings file at once, then mark the old drafts for clean-up,
// point the engine, the brush store and the shortcut table at the new
// folder. A kill at any moment leaves every draft in the folder the settings
// file names. `failedFile` gets the file that could not be copied.
MoveResult moveTo(const QString& newDir, QString* failedFile);

// The shell writes its shortcut table into the new folder through this hook
// (path of the new "shortcuts" file).
void setShortcutsWriter(std::function<void(const QString&)> writer);

}  // namespace cache_folder
