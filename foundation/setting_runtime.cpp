#include "foundation/setting_runtime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace setting {

RunTime::RunTime(QObject* parent) : Base(parent), thread(this) {
    dataDir = computeDataDir();
    cacheDir = dataDir;
    iconsDir = QDir(programDir()).absoluteFilePath(QStringLiteral("icons"));
}

QString RunTime::computeDataDir() {
#ifdef Q_OS_WIN
    // The second entry is the machine-wide ProgramData folder.
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    const QString base = locations.size() > 1 ? locations.at(1) : locations.value(0);
#else
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#endif
    return QDir(base).absoluteFilePath(QStringLiteral("Korvanest"));
}

QString RunTime::programDir() {
    if (QCoreApplication::instance()) {
        return QCoreApplication::applicationDirPath();
    }
    // Before the application object exists, ask the kernel for our own image.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

QJsonObject RunTime::serialize() { return {}; }

void RunTime::deserialize(const QJsonObject&) {}

}  // namespace setting
