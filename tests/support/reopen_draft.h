#pragma once

#include <QFile>
#include <QString>
#include <memory>

#include "engine/history/draft_data.h"
#include "engine/protobuf/ExportDraftInfoModel.pb.h"

// Opens a draft folder the way the program does after a crash: a save cut off
// after its files were complete is finished, "info" is read and copied in,
// then both record pairs load. A folder without "info" gives an empty draft
// (nothing saved yet); `ok` is false when "info" does not parse or the load
// fails (the program would mark the draft damaged).
inline std::unique_ptr<DraftData> reopenDraft(const QString& dataPath, bool* ok) {
    *ok = true;
    DraftData::finishPendingSnapshot(dataPath);
    auto d = DraftData::create();
    d->setDataPath(dataPath);
    if (!QFile::exists(draftInfoPath(dataPath)))
        return d;
    ExportDraftInfo stored;
    if (!readMessageFile(draftInfoPath(dataPath), stored)) {
        *ok = false;
        return d;
    }
    d->copyInfoFrom(stored);
    *ok = d->load();
    return d;
}
