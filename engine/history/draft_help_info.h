#pragma once

#include <QString>

#include "engine/history/zov_json_object.h"

// The content of a draft's "helper" side file: whether a complete set of
// temporary record files is waiting for its renames. Loading a draft reads
// it back to finish such renames (see finishPendingSnapshot).
class DraftHelpInfo : public ZovJsonObject {
public:
    explicit DraftHelpInfo(bool valid = false) : tmpValid(valid) {}
    // {"tmpValid":false} or {"tmpValid":true}.
    QString toJson() const override;
    // True only for a file whose JSON object holds "tmpValid": true.
    static bool readTmpValid(const QString& path);

    bool tmpValid = false;
};

// Replaces the file at `path` with info.toJson() as UTF-8, through a
// temporary file and a rename. False when it could not be written.
bool writeDraftHelpInfo(const QString& path, const DraftHelpInfo& info);
