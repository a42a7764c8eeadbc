/*
 * Carries out a move of the cache folder. TreeCopy copies a folder tree entry by entry and lists
 * each file and folder it creates, so rollback can remove exactly those. moveTo runs two copies on
 * one TreeCopy, so a failure in the second also undoes the first. After the copies it writes the
 * new folder into the runtime settings, and only then switches the engine, the brush store and,
 * through the hook from setShortcutsWriter, the shortcut table. The path helpers turn "\" into "/"
 * before they compare.
 */
#include "ui/dialogs/cache_folder_move.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "engine/api/brush_pkg_manager.h"
#include "engine/api/engine_runtime.h"
#include "engine/history/engine_draft.h"
#include "foundation/setting.h"

namespace cache_folder {
namespace {

// Function-local static that holds the hook. It stays empty until setShortcutsWriter is called,
// and while it is empty moveTo skips the shortcut step.
std::function<void(const QString&)>& shortcutsWriter() {
    static std::function<void(const QString&)> writer;
    return writer;
}

QDir::Filters entryFilter(bool includeHidden) {
    // System entries are listed too, so copyInto handles them like any other file instead of
    // skipping them.
    QDir::Filters f = QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System;
    if (includeHidden)
        f |= QDir::Hidden;
    return f;
}

}  // namespace

bool isRootFolder(const QString& path) {
    QString rest = path;
    // Examples: "D:\" loses its separators to become "D:", which ends with ':'. "/" becomes empty.
    // "D:/cache" becomes "D:cache", which is not a root.
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    rest.remove(QLatin1Char('/'));
    // Only separators: the file system root. A drive colon at the end: a drive root.
    return rest.isEmpty() || rest.endsWith(QLatin1Char(':'));
}

bool isEmptyFolder(const QString& path) {
    const QDir dir(path);
    return dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
}

QString folderKey(const QString& path) {
    QString key = path;
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The size test keeps "/" intact, while "C:/cache/" gives "C:/cache".
    if (key.size() > 1 && key.endsWith(QLatin1Char('/')))
        key.chop(1);
    return key;
}

bool TreeCopy::makeDir(const QString& path) {
    if (QFileInfo(path).isDir())
        return true;
    // Record every level this call creates, outermost first.
    QStringList missing;
    QString p = QDir::cleanPath(path);
    // Walks up from the target to the first existing ancestor. For "/a/b/c" with only "/a"
    // present, missing becomes "/a/b", then "/a/b/c". A root whose parent is itself ends the walk.
    while (!p.isEmpty() && !QFileInfo::exists(p)) {
        missing.prepend(p);
        const QString up = QFileInfo(p).path();
        if (up == p)
            break;
        p = up;
    }
    for (const QString& level : missing) {
        if (!QDir().mkdir(level))
            return false;
        // Only the levels this call made are recorded, so rollback never removes a folder that
        // existed before.
        createdDirs_.append(level);
    }
    return true;
}

bool TreeCopy::copy(const QString& from, const QString& to, bool includeHidden) {
    // The created lists are not cleared here. A second copy on the same object adds to them, and
    // rollback then undoes both copies.
    failedPath_.clear();
    if (!makeDir(to)) {
        failedPath_ = to;
        return false;
    }
    return copyInto(from, to, includeHidden);
}

bool TreeCopy::copyInto(const QString& from, const QString& to, bool includeHidden) {
    const QDir source(from);
    const QFileInfoList entries = source.entryInfoList(entryFilter(includeHidden), QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        const QString target = QDir(to).filePath(entry.fileName());
        // A symlink to a folder is not descended into; it goes down the file branch.
        if (entry.isDir() && !entry.isSymLink()) {
            if (!makeDir(target)) {
                failedPath_ = target;
                return false;
            }
            if (!copyInto(entry.filePath(), target, includeHidden))
                return false;
        } else {
            // QFile::copy never overwrites: an existing target fails.
            if (!QFile::copy(entry.filePath(), target)) {
                failedPath_ = entry.filePath();
                return false;
            }
            createdFiles_.append(target);
        }
    }
    return true;
}

void TreeCopy::rollback() {
    // Files are removed latest first, then folders newest first, so children go before their
    // parents. rmdir leaves alone any folder that still has content.
    for (auto it = createdFiles_.crbegin(); it != createdFiles_.crend(); ++it)
        QFile::remove(*it);
    for (auto it = createdDirs_.crbegin(); it != createdDirs_.crend(); ++it)
        QDir().rmdir(*it);
    createdFiles_.clear();
    createdDirs_.clear();
}

MoveResult moveTo(const QString& newDirIn, QString* failedFile) {
    Setting* setting = Setting::instance();
    setting::RunTime& rt = setting->runTime;
    QString newDir = newDirIn;
    newDir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Both sides pass through folderKey, so "D:\cache" and "D:/cache/" count as the same folder
    // and nothing is copied.
    if (folderKey(newDir) == folderKey(rt.cacheDir))
        return MoveResult::Unchanged;

    const QString oldDir = rt.cacheDir;
    // Everything is copied before anything points at the new folder; the old
    // folder is only read until the settings file names the new one.
    TreeCopy copy;
    // Brushes are copied without hidden entries and drafts with them. A cache without a drafts
    // folder simply skips the second copy.
    if (!copy.copy(rt.brushesDir(), QDir(newDir).filePath(QStringLiteral("brushes")), false)) {
        if (failedFile)
            *failedFile = copy.failedPath();
        copy.rollback();
        return MoveResult::Failed;
    }
    const QString oldDrafts = QDir(oldDir).filePath(QStringLiteral("drafts"));
    if (QFileInfo(oldDrafts).isDir() &&
        !copy.copy(oldDrafts, QDir(newDir).filePath(QStringLiteral("drafts")), true)) {
        if (failedFile)
            *failedFile = copy.failedPath();
        copy.rollback();
        return MoveResult::Failed;
    }
    // Not checked: a missing source or an existing target leaves it uncopied.
    QFile::copy(rt.enSettingFilePath(),
                QDir(newDir).filePath(QFileInfo(rt.enSettingFilePath()).fileName()));

    // The new folder is set in memory and saved before writeNow forces the settings file to disk.
    rt.cacheDir = newDir;
    rt.save();
    // The old drafts are left for clean-up only once the settings file names
    // the new folder; otherwise a kill in between would lose them both ways.
    if (setting->storage.writeNow(false)) {
        const QList<EngineDraft*> drafts = EngineRuntime::instance()->drafts();
        for (EngineDraft* draft : drafts)
            draft->markDamaged();
    } else {
        qWarning() << "settings: the new cache folder could not be written at once;"
                      " the old drafts are kept";
    }
    // These switches happen even when writeNow failed; only the marking of the old drafts waits on
    // it.
    EngineRuntime::instance()->setCacheDir(newDir);
    BrushPkgManager::instance()->setDataDir(rt.brushesDir());
    if (shortcutsWriter())
        shortcutsWriter()(rt.shortcutsFilePath());
    return MoveResult::Moved;
}

void setShortcutsWriter(std::function<void(const QString&)> writer) {
    shortcutsWriter() = std::move(writer);
}

}  // namespace cache_folder
