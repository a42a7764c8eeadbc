#include "engine/history/draft_help_info.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "foundation/file_utils.h"

QString DraftHelpInfo::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("tmpValid"), tmpValid);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

bool DraftHelpInfo::readTmpValid(const QString& path) {
    QFile f(path);
    // The file is a few bytes; a large one is not ours.
    if (!f.open(QIODevice::ReadOnly) || f.size() > 4096)
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    return doc.isObject() && doc.object().value(QStringLiteral("tmpValid")).toBool(false);
}

bool writeDraftHelpInfo(const QString& path, const DraftHelpInfo& info) {
    // The old file is replaced by a rename, never deleted first: a crash in
    // between would lose the "complete" mark of a save in progress.
    return writeTextFile(path, info.toJson());
}
