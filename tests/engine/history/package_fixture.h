#pragma once

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include "engine/history/document_draft_matcher.h"
#include "engine/history/package_header.h"
#include "engine/protobuf/ExportDraftInfoModel.pb.h"

// Hands out one chosen data folder and remembers what it was asked.
class TestDraftMatcher : public DocumentDraftMatcher {
public:
    QString folder;
    int calls = 0;
    QString lastKey;
    QString lastPath;
    QString matchDraftForFile(const QString& saveKey, const QString& documentPath) override {
        ++calls;
        lastKey = saveKey;
        lastPath = documentPath;
        return folder;
    }
};

using PackageMembers = QList<QPair<QString, QByteArray>>;

inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file below `folder` (links included, as links), by path relative to it.
inline QMap<QString, QByteArray> filesUnder(const QString& folder) {
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(QDir(folder).relativeFilePath(path),
                   QFileInfo(path).isSymLink() ? QByteArray("link") : readBytes(path));
    }
    return out;
}

// A package laid out as the writer does: header, members back to back, index.
// `index` gives the other fields of the record; its file table is made here.
inline QByteArray buildPackage(const PackageMembers& members, ExportDraftInfo index) {
    index.clear_draftfileinfo();
    QByteArray data;
    qint64 offset = PackageHeader::kSize;
    for (const auto& m : members) {
        DraftFileInfo* e = index.add_draftfileinfo();
        e->set_filepath(m.first.toStdString());
        e->set_beginbyteindex(offset);
        e->set_bytelength(m.second.size());
        data += m.second;
        offset += m.second.size();
    }
    const std::string bytes = index.SerializeAsString();
    PackageHeader h;
    h.indexOffset = offset;
    h.indexLength = qint64(bytes.size());
    h.fileSize = offset + h.indexLength;
    return h.toBytes() + data + QByteArray(bytes.data(), int(bytes.size()));
}

// The same package with its index replaced by `index` as given (file table
// included), header fields following the new length.
inline QByteArray withIndex(const QByteArray& package, const ExportDraftInfo& index) {
    PackageHeader h;
    h.parse(package.constData(), package.size());
    const std::string bytes = index.SerializeAsString();
    h.indexLength = qint64(bytes.size());
    h.fileSize = h.indexOffset + h.indexLength;
    return h.toBytes() +
           package.mid(PackageHeader::kSize, int(h.indexOffset) - PackageHeader::kSize) +
           QByteArray(bytes.data(), int(bytes.size()));
}

inline QByteArray withHeader(const QByteArray& package, const PackageHeader& h) {
    return h.toBytes() + package.mid(PackageHeader::kSize);
}

inline PackageHeader headerOf(const QByteArray& package) {
    PackageHeader h;
    h.parse(package.constData(), package.size());
    return h;
}

inline ExportDraftInfo indexOf(const QByteArray& package) {
    const PackageHeader h = headerOf(package);
    ExportDraftInfo index;
    index.ParseFromArray(package.constData() + h.indexOffset, int(h.indexLength));
    return index;
}

// One entry of a test archive; `mode` gives Unix file mode bits (0120777 for a
// link entry), 0 for none.
struct ZipEntry {
    QString name;
    QByteArray bytes;
    quint32 mode = 0;
};

inline QByteArray makeZip(const QString& scratchPath, const QList<ZipEntry>& entries) {
    QFile::remove(scratchPath);
    {
        QuaZip zip(scratchPath);
        if (!zip.open(QuaZip::mdCreate)) {
            return QByteArray();
        }
        for (const ZipEntry& e : entries) {
            QuaZipNewInfo info(e.name);
            if (e.mode) {
                info.externalAttr = e.mode << 16;
            }
            QuaZipFile f(&zip);
            if (!f.open(QIODevice::WriteOnly, info)) {
                return QByteArray();
            }
            f.write(e.bytes);
            f.close();
        }
        zip.close();
    }
    return readBytes(scratchPath);
}
