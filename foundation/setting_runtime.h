#pragma once

#include <QDateTime>
#include <QMutex>
#include <QString>

#include "foundation/runtime_thread.h"
#include "foundation/setting_base.h"

namespace setting {

// Where the program keeps its files and how it talks to the machine; owns the
// housekeeping thread and declares the application-wide signals through which
// unrelated parts of the program talk to each other (the group emits none).
class RunTime : public Base {
    Q_OBJECT
public:
    explicit RunTime(QObject* parent = nullptr);

    // Refreshes the cache folder that the log path reads, then saves.
    void save() override;
    // "cacheDir" is written only when the cache folder lies outside the data
    // folder; one inside it comes back as the data folder at the next start.
    QJsonObject serialize() override;
    // Also for an empty object.
    void deserialize(const QJsonObject& obj) override;

    // Absolute paths inside the cache folder; nothing is created or checked.
    QString brushesDir() const;
    QString enSettingFilePath() const;
    QString shortcutsFilePath() const;
    // logs/<local date>/<local date>.log in the cache folder. Safe from any
    // thread: the log handler asks for it for every line it writes.
    QString todayLogFilePath() const;
    // The same for the given local date.
    QString logFilePathOn(const QDate& day) const;

    // Run logging is on for the local calendar day on which the option was
    // switched on (and for a stamp in the future, after the clock went back).
    bool runLogEnabled() const;
    // The day test with an explicit "now", both as seconds since the epoch,
    // compared as local dates.
    static bool runLogEnabledAt(qint64 switchedOn, qint64 now);

    // Asks the housekeeping thread to save the brush packages at its next
    // wake-up; bursts of requests lead to one save.
    void requestBrushPkgSave();

    // The per-user data folder: the settings file lies in it.
    static QString computeDataDir();
    // The folder of the running program file.
    static QString programDir();
    // Whether `path` is `root` or lies inside it, by whole path components of
    // the cleaned absolute paths (a sibling "<root>-cache" is outside).
    static bool isPathWithin(const QString& path, const QString& root, Qt::CaseSensitivity cs);

    QString openPath;  // not saved
    QString dataDir;   // not saved
    QString cacheDir;
    QString iconsDir;  // not saved
    int tabletInterfaceTypeV2 = 0;
    int renderModeV2 = 0;
    int scaleAlgorithm = 0;
    bool isAnimationPlaying = false;  // not saved
    qint64 lastOpenFileLogTime = 0;   // seconds since the epoch; 0: run log off
    // Base address of the online service ("http://host:port" or https); empty:
    // offline. The environment variable ZOV_SERVICE_URL overrides it.
    QString serviceUrl;
    RunTimeThread thread;

Q_SIGNALS:
    void dmpUploaded(QString local, QString path, QString traceMd5);
    void animationPlaying(bool playing);
    void incBrushSize(int step);
    void reverseMagnifier();
    void canvasZoom(bool zoomin);
    void openBruFile(QString path);
    void netError();
    void exitApp();

private:
    void publishCacheDir();

    // A copy of cacheDir for readers on other threads (the log handler).
    mutable QMutex cacheDirMutex_;
    QString sharedCacheDir_;
};

}  // namespace setting
