#pragma once

#include <QString>

#include "foundation/runtime_thread.h"
#include "foundation/setting_base.h"

namespace setting {

// Where the program keeps its files and how it talks to the machine; owns the
// housekeeping thread.
class RunTime : public Base {
    Q_OBJECT
public:
    explicit RunTime(QObject* parent = nullptr);

    QJsonObject serialize() override;
    void deserialize(const QJsonObject& obj) override;

    // The per-user data folder: the settings file lies in it.
    static QString computeDataDir();
    // The folder of the running program file.
    static QString programDir();

    QString openPath;
    QString dataDir;
    QString cacheDir;
    QString iconsDir;
    int tabletInterfaceTypeV2 = 0;
    int renderModeV2 = 0;
    int scaleAlgorithm = 0;
    bool animationPlaying = false;
    qint64 lastOpenFileLogTime = 0;
    RunTimeThread thread;
};

}  // namespace setting
