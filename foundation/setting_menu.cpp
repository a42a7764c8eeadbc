/*
 * Keeps the main window's layout switches, the last canvas size and a bounded, newest-first list
 * of recent works; paths are brought to one platform form before they are stored or looked up, so
 * adding a work again moves its entry instead of copying it, and each list change saves through
 * the tree.
 */
#include "foundation/setting_menu.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <algorithm>

namespace setting {

Menu::Menu(QObject* parent) : Base(parent) {}

QJsonObject Menu::serialize() {
    QJsonArray recent;
    for (const RecentOpen& entry : recentOpens) {
        QJsonObject item;
        item.insert(QStringLiteral("path"), entry.path);
        item.insert(QStringLiteral("time"), double(entry.time));
        item.insert(QStringLiteral("isDraft"), entry.isDraft);
        recent.append(item);
    }
    QJsonObject obj;
    obj.insert(QStringLiteral("showImportImageCountWarning"), showImportImageCountWarning);
    obj.insert(QStringLiteral("showNavigator"), showNavigator);
    obj.insert(QStringLiteral("colorAndBrushOnRightSide"), colorAndBrushOnRightSide);
    obj.insert(QStringLiteral("navigatorAndLayerOnRightSide"), navigatorAndLayerOnRightSide);
    obj.insert(QStringLiteral("colorTopOfBrush"), colorTopOfBrush);
    obj.insert(QStringLiteral("recentOpens"), recent);
    obj.insert(QStringLiteral("lastBuildCanvasWidth"), lastBuildCanvasWidth);
    obj.insert(QStringLiteral("lastBuildCanvasHeight"), lastBuildCanvasHeight);
    return obj;
}

void Menu::deserialize(const QJsonObject& obj) {
    if (obj.isEmpty()) {
        return;
    }
    showImportImageCountWarning =
        obj.value(QStringLiteral("showImportImageCountWarning")).toBool(true);
    showNavigator = obj.value(QStringLiteral("showNavigator")).toBool(true);
    colorAndBrushOnRightSide = obj.value(QStringLiteral("colorAndBrushOnRightSide")).toBool(false);
    navigatorAndLayerOnRightSide =
        obj.value(QStringLiteral("navigatorAndLayerOnRightSide")).toBool(false);
    colorTopOfBrush = obj.value(QStringLiteral("colorTopOfBrush")).toBool(false);
    lastBuildCanvasWidth = obj.value(QStringLiteral("lastBuildCanvasWidth")).toInt(0);
    lastBuildCanvasHeight = obj.value(QStringLiteral("lastBuildCanvasHeight")).toInt(0);

    // A well-formed file is already newest first and bounded; entries are
    // taken as they stand, up to the bound.
    const QJsonArray recent = obj.value(QStringLiteral("recentOpens")).toArray();
    // The bound counts entries held before reading; once it is reached, all remaining elements,
    // usable or not, are logged as dropped.
    for (int i = 0; i < recent.size(); ++i) {
        if (recentOpens.size() >= kMaxRecentOpens) {
            logDropped("the recent works", recent.size() - i, kMaxRecentOpens);
            break;
        }
        const QJsonValue value = recent.at(i);
        RecentOpen entry;
        if (value.isString()) {
            entry.path = value.toString();  // the older form: a bare path
        } else if (value.isObject()) {
            const QJsonObject item = value.toObject();
            entry.path = item.value(QStringLiteral("path")).toString();
            // A time that is missing, not a number or out of range reads as 0, which sorts after
            // every dated entry when addRecentOpen() next sorts.
            entry.time = toInt64(item.value(QStringLiteral("time")));
            entry.isDraft = item.value(QStringLiteral("isDraft")).toBool(false);
        } else {
            // Any other element is skipped and takes no place under the bound.
            continue;
        }
        recentOpens.append(entry);
    }
}

QString Menu::windowsRecentPath(const QString& path) {
    // Example: C:/Art//x.psd becomes C:\Art\\x.psd, then C:\Art\x.psd, then c:\art\x.psd; three
    // backslashes in a row leave two.
    QString text = path;
    text.replace(QLatin1Char('/'), QLatin1Char('\\'));
    text.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return text.toLower();
}

QString Menu::normalizeRecentPath(const QString& path) {
#ifdef Q_OS_WIN
    return windowsRecentPath(path);
#else
    // Paths here are case-sensitive and "\" is an ordinary character.
    return path.isEmpty() ? path : QDir::cleanPath(path);
#endif
}

bool Menu::sameRecentPath(const QString& stored, const QString& normalized) {
#ifdef Q_OS_WIN
    // Only the stored side is lowered: entries read from the file may keep the case they were
    // written with, while `normalized` is already lower case.
    return stored.toLower() == normalized;
#else
    return stored == normalized;
#endif
}

int Menu::indexOfRecent(const QString& normalized) const {
    for (int i = 0; i < recentOpens.size(); ++i) {
        if (sameRecentPath(recentOpens.at(i).path, normalized)) {
            return i;
        }
    }
    return -1;
}

void Menu::addRecentOpen(QString path, bool isDraft) {
    path = normalizeRecentPath(path);
    // Only the first matching entry is removed, so a work already listed moves to the front rather
    // than appearing twice.
    const int found = indexOfRecent(path);
    if (found >= 0) {
        recentOpens.removeAt(found);
    }
    RecentOpen entry;
    entry.path = path;
    entry.time = QDateTime::currentSecsSinceEpoch();
    entry.isDraft = isDraft;
    recentOpens.prepend(entry);
    // With 100 entries and a new path the list reaches 101 and the oldest at the end goes; a path
    // already listed was removed first, so nothing is lost.
    while (recentOpens.size() > kMaxRecentOpens) {
        recentOpens.removeLast();
    }
    // Stable, so entries added within one second keep newest first.
    std::stable_sort(recentOpens.begin(), recentOpens.end(),
                     [](const RecentOpen& a, const RecentOpen& b) { return a.time > b.time; });
    // save() marks the menu dirty and climbs to the root, which queues a write.
    save();
}

void Menu::removeRecentOpen(QString path) {
    path = normalizeRecentPath(path);
    const int found = indexOfRecent(path);
    // Nothing changed, so no save is queued.
    if (found < 0) {
        return;
    }
    recentOpens.removeAt(found);
    save();
}

}  // namespace setting
