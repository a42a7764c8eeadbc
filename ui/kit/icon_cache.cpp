/*
 * Icons for resource paths come from a process-wide hash filled on first use; other paths build a
 * fresh icon, and an empty path gives a null icon.
 */
#include "ui/kit/icon_cache.h"

#include <QHash>

QIcon resourceIcon(const QString& path) {
    if (!path.startsWith(QLatin1String(":/"))) {
        return path.isEmpty() ? QIcon() : QIcon(path);
    }
    static QHash<QString, QIcon> icons;
    auto it = icons.constFind(path);
    if (it == icons.constEnd()) {
        it = icons.insert(path, QIcon(path));
    }
    return it.value();
}
