#pragma once

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <zlib.h>

#include "setup/payload.h"

// A ZIP archive in memory, written entry by entry as the build's packer writes
// them (deflate, data descriptors), with room for what no packer of ours
// writes (links, hostile names).
struct TestArchive {
    struct Entry {
        QString name;
        QByteArray data;
        bool link = false;
    };
    QList<Entry> entries;

    TestArchive& folder(const QString& name) {
        entries.append({name, QByteArray(), false});
        return *this;
    }
    TestArchive& file(const QString& name, const QByteArray& data) {
        entries.append({name, data, false});
        return *this;
    }
    TestArchive& link(const QString& name, const QByteArray& target) {
        entries.append({name, target, true});
        return *this;
    }

    QByteArray bytes() const {
        QByteArray out;
        QBuffer buffer(&out);
        QuaZip zip(&buffer);
        zip.setDataDescriptorWritingEnabled(true);
        zip.open(QuaZip::mdCreate);
        for (const Entry& entry : entries) {
            QuaZipNewInfo info(entry.name);
            const bool folder = entry.name.endsWith(QLatin1Char('/'));
            info.externalAttr = quint32(entry.link ? (S_IFLNK | 0777)
                                        : folder   ? (S_IFDIR | 0755)
                                                   : (S_IFREG | 0644))
                                << 16;
            QuaZipFile f(&zip);
            f.open(QIODevice::WriteOnly, info, nullptr, 0, folder ? 0 : Z_DEFLATED, 6);
            f.write(entry.data);
            f.close();
        }
        zip.close();
        return out;
    }
};

// An installer file: `imageSize` bytes of program image (not holding the
// marker), zero padding up to `markerAt`, the marker, the archive, `trailing`
// bytes after it.
inline QByteArray installerBytes(const QByteArray& archive, qint64 markerAt = kPayloadScanStart,
                                 int trailing = 0) {
    QByteArray file(int(markerAt), '\0');
    for (int i = 0; i < file.size(); i += 97) {
        file[i] = char('A' + i % 26);
    }
    file.append(payloadMarker());
    file.append(archive);
    file.append(QByteArray(trailing, '\x5a'));
    return file;
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
