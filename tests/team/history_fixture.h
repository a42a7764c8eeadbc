#pragma once

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// History files as the room server writes them: records of
// [seq][userId][n][n chunk bytes], little-endian, in members of a ZIP archive.

inline QByteArray historyRecord(quint32 seq, quint32 userId, const QByteArray& chunk,
                                qint64 declared = -1) {
    QByteArray b;
    const quint32 n = declared < 0 ? quint32(chunk.size()) : quint32(declared);
    for (quint32 v : {seq, userId, n}) {
        for (int i = 0; i < 4; ++i) {
            b.append(char((v >> (8 * i)) & 0xff));
        }
    }
    return b + chunk;
}

// An archive of the named members, in order, in memory.
inline QByteArray historyArchive(const QList<QPair<QString, QByteArray>>& members) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate)) {
        return {};
    }
    for (const auto& member : members) {
        QuaZipFile out(&zip);
        if (!out.open(QIODevice::WriteOnly, QuaZipNewInfo(member.first))) {
            return {};
        }
        out.write(member.second);
        out.close();
    }
    zip.close();
    return bytes;
}
