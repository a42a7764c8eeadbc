#include "engine/history/draft_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include "foundation/file_utils.h"

QString newDraftId() {
    return QUuid::createUuid().toString(QUuid::Id128);
}

bool removeDraftFolder(const QString& path, const QString& draftsRoot) {
    if (path.isEmpty() || draftsRoot.isEmpty())
        return false;
    const QString root = QFileInfo(draftsRoot).canonicalFilePath();
    const QFileInfo target(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const QString name = target.fileName();
    if (root.isEmpty() || name.isEmpty() || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        return false;
    // The folder above the draft, resolved, must be the root itself: a draft
    // folder is never deeper, and never reached through a linked parent that
    // leads elsewhere.
    if (QFileInfo(target.absolutePath()).canonicalFilePath() != root)
        return false;
    return removePathUnder(root, root + QLatin1Char('/') + name);
}

bool isTeamDraftExpired(const QDateTime& created, const QDateTime& now) {
    if (!created.isValid() || !now.isValid())
        return false;
    return created.toLocalTime().date() < now.toLocalTime().date();
}

QString draftsRootOf(const QString& folder) {
    if (folder.isEmpty())
        return QString();
    return QDir::cleanPath(folder + QStringLiteral("/drafts"));
}
