#pragma once

#include <QFileInfo>
#include <QList>
#include <QString>

namespace google {
namespace protobuf {
class Message;
}
}  // namespace google

// How the program reaches the disk: its temporary folders, folder creation
// and removal, whole-file reads and writes, folder sizes and listings.
// Nothing here shows anything to the user; failures are false, null or empty
// results and debug log lines.

// The user's private temporary folder ($XDG_CACHE_HOME/Korvanest/tmp, mode
// 0700, owned by the user), created with its parents. Empty when it cannot be
// made safe to use.
QString tempDir();
// tempDir()/Cache/PaintCache (not created).
QString paintCacheDir();
// tempDir()/exportDraftTmp (created): staging of saved, exported and replayed drafts.
QString exportDraftTempDir();
// Fixed files of the publish upload in tempDir() (only the folder is created).
QString publishCoverPath();
QString publishDataPath();
QString publishVideoPath();

// Creates the folder with its missing parents.
void ensureDir(const QString& path);
// Optionally removes what is at `path` first, then creates the parent folder
// and an empty file when none exists. True when the file exists at the end.
bool ensureFile(const QString& path, bool removeFirst);

// Removes a file, a symbolic link (never what it points to) or a folder tree.
// False for an empty path, for nothing at the path, and when anything could
// not be removed.
bool removePath(const QString& path);
// removePath for deletions that must stay inside `root`: refuses relative
// paths, the root itself and anything that is not below it once the folders
// leading to it are resolved, and follows no symbolic link on the way down.
bool removePathUnder(const QString& root, const QString& path);

// Flushes the folder's entries to the disk, so renames and new names in it
// survive a crash. Silent: a folder that cannot be opened is left alone.
void syncFolder(const QString& path);

// Bytes of all visible files in the tree; hidden files and folders, symbolic
// links and special files are not counted. 0 for a path that is not a folder.
quint64 dirSize(const QString& path);
// Every file of the tree, hidden files included, symbolic links left out;
// hidden folders and symbolically linked folders are not entered.
QList<QFileInfo> listFilesRecursive(const QString& path);
// MD5 of the file as 32 upper-case hexadecimal digits; null when it cannot be opened.
QString fileMd5Hex(const QString& path);

// The writers below replace the file through a temporary name, so a failed
// write leaves the old file as it was. They do not create missing folders
// (writeMessageToFile does).
// `text` (up to its first NUL) as UTF-8, with CR LF line ends on Windows.
bool writeTextFile(const QString& path, const QString& text);
bool writeRawFile(const QString& path, const char* data, int length);
// `length` on success; 0 when `skip` is set or the write failed.
quint64 writeBytesToFile(const QString& path, const char* data, quint32 length, bool skip);
// A record in the protobuf wire format. False for a null record or a failed write.
bool writeMessageToFile(const QString& path, const google::protobuf::Message* message);

// A new buffer (free with delete[]) holding the whole file, its length stored
// through `size`. Null, with `size` untouched, when the file cannot be opened,
// is larger than an int can count, or could not be read whole.
char* readRawFile(const QString& path, int* size);
// Null when `skip` is set; otherwise readRawFile.
char* readBytesFromFile(const QString& path, int* size, bool skip);
// The whole file in the locale's encoding unless a byte-order mark names
// another, CR LF read as LF; empty when it cannot be opened.
QString readTextFile(const QString& path);
