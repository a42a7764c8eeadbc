/*
 * Sweeps the hidden temporary files that ReplaceFile leaves behind from a draft's folders, working
 * on open folder descriptors rather than on joined path strings. Both entry points open their
 * starting folder with O_NOFOLLOW and hand the descriptor to sweepFolder. sweepFolder lists the
 * names that isTemporaryName accepts, then removes those that are plain files.
 * removeDraftLeftovers opens each fixed subfolder relative to its open parent through
 * openFolderAt. A subfolder that is missing or cannot be opened is skipped, and the counts are
 * summed.
 */
#include "engine/history/draft_leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDebug>
#include <QFile>
#include <QList>

#include "foundation/replace_file.h"

namespace {

// Opens `name` below the open folder `parent` as a folder, never through a
// link; -1 when it is missing, a link or no folder.
int openFolderAt(int parent, const char* name) {
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int sweepFolder(int folder) {
    // fdopendir hands the descriptor to the DIR, and closedir closes it. A duplicate is listed
    // instead, so the caller's `folder` stays open for fstatat and unlinkat.
    const int listing = ::dup(folder);
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0) {
            ::close(listing);
        }
        // A folder that cannot be listed counts as zero removals.
        return 0;
    }
    // Names first, removals after: the listing is not changed under readdir.
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (ReplaceFile::isTemporaryName(QFile::decodeName(name))) {
            names.append(name);
        }
    }
    ::closedir(dir);
    int removed = 0;
    for (const QByteArray& name : names) {
        struct stat st;
        // AT_SYMLINK_NOFOLLOW makes a link report itself as a link rather than its target, so
        // S_ISREG rejects links and folders even when they carry a temporary name.
        if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && ::unlinkat(folder, name.constData(), 0) == 0) {
            // Only successful unlinks are counted; a failed removal is skipped without a message.
            ++removed;
        }
    }
    return removed;
}

}  // namespace

int removeLeftoverTemporaries(const QString& folder) {
    if (folder.isEmpty()) {
        return 0;
    }
    const int fd = ::open(QFile::encodeName(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    const int removed = sweepFolder(fd);
    ::close(fd);
    return removed;
}

int removeDraftLeftovers(const QString& dataPath) {
    if (dataPath.isEmpty()) {
        return 0;
    }
    const int data = ::open(QFile::encodeName(dataPath).constData(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (data < 0) {
        return 0;
    }
    int removed = sweepFolder(data);
    // Each subfolder is opened relative to the data descriptor, so a "layers" or "photos" that is
    // a link is not entered.
    for (const char* name : {"layers", "photos"}) {
        const int folder = openFolderAt(data, name);
        if (folder >= 0) {
            removed += sweepFolder(folder);
            ::close(folder);
        }
    }
    const int staging = openFolderAt(data, "saveTmp");
    if (staging >= 0) {
        removed += sweepFolder(staging);
        // The staged "layers" folder is looked for only when "saveTmp" itself could be opened.
        const int stagedLayers = openFolderAt(staging, "layers");
        if (stagedLayers >= 0) {
            removed += sweepFolder(stagedLayers);
            ::close(stagedLayers);
        }
        ::close(staging);
    }
    ::close(data);
    // Nothing is logged when the sweep found nothing.
    if (removed > 0) {
        qDebug() << "removed" << removed << "temporary files of interrupted writes in" << dataPath;
    }
    return removed;
}
