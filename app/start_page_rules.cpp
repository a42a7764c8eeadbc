/*
 * Turns a recent entry into the text of its start-page tile: a shortened file name or the draft
 * label, and a local "yyyy-MM-dd" date.
 */
#include "app/start_page_rules.h"

#include <QDateTime>
#include <QFileInfo>

namespace start_page_rules {

QString tileName(const QString& path, bool isDraft) {
    if (isDraft) {
        return QStringLiteral("未保存的草稿");
    }
    QString name = QFileInfo(path).fileName();
    name.remove(QStringLiteral(".zov"), Qt::CaseSensitive);
    // Eight characters plus "..." at most, so "sketchbook01" becomes "sketchbo...".
    if (name.size() > 8) {
        name = name.left(8) + QStringLiteral("...");
    }
    return name;
}

QString tileDate(qint64 time) {
    if (time <= 0) {
        return QString();
    }
    return QDateTime::fromSecsSinceEpoch(time).toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace start_page_rules
