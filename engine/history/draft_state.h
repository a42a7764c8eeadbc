#pragma once

#include <QString>
#include <QtGlobal>

// The recovery record of one draft folder, kept as indented JSON in the
// folder's "recover.log": how many content changes were counted, at which
// count the draft was last saved, its display name, its document file and
// save key, and when it was last opened.
struct DraftState {
    qint32 ver = 1;
    qint32 change = 0;
    qint32 save = 0;
    QString draft;
    QString zov;
    QString key;
    // Seconds since 1970-01-01 UTC.
    qint64 lastOpenTime = 0;

    QByteArray toJson() const;
    // Missing keys read as 0 or empty; text that is not a JSON object gives
    // an all-zero record (ver 0).
    static DraftState fromJson(const QByteArray& json);

    // A missing or unreadable file reads as the all-zero record.
    static DraftState read(const QString& path);
    // Replaces the file through a temporary name; false when that failed.
    bool write(const QString& path) const;
};
