#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "engine/history/draft_data.h"
#include "support/fresh_data_home.h"

// Points the data and cache homes at `home`, so the history cache folder and
// drafts live in the test's scratch folder. Call before the first use of the
// history cache (its path is computed once per process).
inline void useScratchHomes(const QTemporaryDir& home) {
    freshDataHome(home);
    const QString cache = home.filePath(QStringLiteral("cache"));
    QDir().mkpath(cache);
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
}

// A draft whose data folder is a new folder inside `home`.
inline std::unique_ptr<DraftData> scratchDraft(const QTemporaryDir& home, const QString& name) {
    auto draft = DraftData::create();
    const QString path = home.filePath(name);
    QDir().mkpath(path);
    draft->setDataPath(path);
    return draft;
}

inline bool writeBytes(const QString& path, int count) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(count, 'x')) == count;
}
