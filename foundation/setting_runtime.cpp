/*
 * Holds the program's folders and run-time options, saves some of them through the Base save path,
 * and keeps a mutex-guarded copy of the cache folder. That copy lets another thread build log
 * paths while the GUI thread changes cacheDir. The constructor, deserialize and save each
 * republish the copy. The other path helpers read cacheDir directly and belong to the owning
 * thread; logFilePathOn reads only the copy.
 */
#include "foundation/setting_runtime.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "foundation/mutex_guard.h"

namespace setting {

// The cache folder starts as the data folder, and the copy is published at once, so a log path can
// be built before any settings are read.
RunTime::RunTime(QObject* parent) : Base(parent), thread(this) {
    dataDir = computeDataDir();
    cacheDir = dataDir;
    iconsDir = QDir(programDir()).absoluteFilePath(QStringLiteral("icons"));
    publishCacheDir();
}

QString RunTime::computeDataDir() {
#ifdef Q_OS_WIN
    // The second entry is the machine-wide ProgramData folder.
    const QStringList locations =
        QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    // With a single location the first one is used; with none, value(0) gives an empty base.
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
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
        .absolutePath();
}

bool RunTime::isPathWithin(const QString& path, const QString& root, Qt::CaseSensitivity cs) {
    if (path.isEmpty() || root.isEmpty()) {
        return false;
    }
    // Both paths are made absolute and cleaned first. With root /data/k, the path /data/k/a/../b
    // becomes /data/k/b and lies within, while /data/k-cache fails the prefix /data/k/ and lies
    // outside.
    const QString cleanPath = QDir::cleanPath(QDir(path).absolutePath());
    const QString cleanRoot = QDir::cleanPath(QDir(root).absolutePath());
    if (cleanPath.compare(cleanRoot, cs) == 0) {
        return true;
    }
    // The root "/" already ends in the separator.
    const QString prefix =
        cleanRoot.endsWith(QLatin1Char('/')) ? cleanRoot : cleanRoot + QLatin1Char('/');
    return cleanPath.startsWith(prefix, cs);
}

void RunTime::publishCacheDir() {
    MutexGuard guard(&cacheDirMutex_);
    sharedCacheDir_ = cacheDir;
}

void RunTime::save() {
    publishCacheDir();
    Base::save();
}

QJsonObject RunTime::serialize() {
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    QJsonObject obj;
    if (!isPathWithin(cacheDir, dataDir, cs)) {
        obj.insert(QStringLiteral("cacheDir"), cacheDir);
    }
    obj.insert(QStringLiteral("tabletInterfaceTypeV2"), tabletInterfaceTypeV2);
    obj.insert(QStringLiteral("renderModeV2"), renderModeV2);
    obj.insert(QStringLiteral("scaleAlgorithm"), scaleAlgorithm);
    // JSON numbers are doubles; seconds since the epoch stay far below 2^53 and come back exactly.
    obj.insert(QStringLiteral("lastOpenFileLogTime"), double(lastOpenFileLogTime));
    obj.insert(QStringLiteral("serviceUrl"), serviceUrl);
    return obj;
}

void RunTime::deserialize(const QJsonObject& obj) {
    const QString cache = obj.value(QStringLiteral("cacheDir")).toString();
    // A missing or empty key keeps the current folder, which at start is the data folder.
    if (!cache.isEmpty()) {
        cacheDir = cache;
    }
    tabletInterfaceTypeV2 = obj.value(QStringLiteral("tabletInterfaceTypeV2")).toInt(0);
    renderModeV2 = obj.value(QStringLiteral("renderModeV2")).toInt(0);
    scaleAlgorithm = obj.value(QStringLiteral("scaleAlgorithm")).toInt(0);
    lastOpenFileLogTime = toInt64(obj.value(QStringLiteral("lastOpenFileLogTime")));
    serviceUrl = obj.value(QStringLiteral("serviceUrl")).toString();
    // Republished after loading, so log paths follow a cache folder read from the file.
    publishCacheDir();
}

QString RunTime::brushesDir() const {
    return QDir(cacheDir).absoluteFilePath(QStringLiteral("brushes"));
}

QString RunTime::enSettingFilePath() const {
    return QDir(cacheDir).absoluteFilePath(QStringLiteral("en_setting"));
}

QString RunTime::shortcutsFilePath() const {
    return QDir(cacheDir).absoluteFilePath(QStringLiteral("shortcuts"));
}

QString RunTime::todayLogFilePath() const {
    return logFilePathOn(QDate::currentDate());
}

QString RunTime::logFilePathOn(const QDate& date) const {
    QString cache;
    {
        MutexGuard guard(&cacheDirMutex_);
        // Only the published copy is read here, never cacheDir, which the owning thread may be
        // assigning meanwhile.
        cache = sharedCacheDir_;
    }
    const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
    // The day fills both %1 markers, giving logs/<day>/<day>.log with the day written as
    // yyyy-MM-dd.
    return QDir(cache).absoluteFilePath(QStringLiteral("logs/%1/%1.log").arg(day));
}

bool RunTime::runLogEnabledAt(qint64 switchedOn, qint64 now) {
    if (switchedOn == 0) {
        return false;
    }
    // Both sides are local dates: the option holds for the painter's whole
    // calendar day, whatever the offset from UTC.
    const QDate onDay = QDateTime::fromSecsSinceEpoch(switchedOn).date();
    const QDate today = QDateTime::fromSecsSinceEpoch(now).date();
    // The same day gives 0 and a stamp on a later day gives a negative count, and both mean on.
    // Switched on at 23:50 and asked at 00:10 on the next local day gives 1, which means off.
    return onDay.daysTo(today) <= 0;
}

bool RunTime::runLogEnabled() const {
    return runLogEnabledAt(lastOpenFileLogTime, QDateTime::currentSecsSinceEpoch());
}

void RunTime::requestBrushPkgSave() {
    thread.request();
}

}  // namespace setting
