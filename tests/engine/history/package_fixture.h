#pragma once

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>
#include <zlib.h>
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

// An archive of one deflated entry, "doc.zov": `head` followed by zero bytes
// up to `size` bytes in all, stated in the archive as `statedSize` bytes (the
// real size when negative). The zeros are one compressed block repeated (a
// full flush makes every block start afresh), so gigabytes cost a few
// milliseconds and about a thousandth of their size.
inline QByteArray makeZeroBombZip(const QString& scratchPath, const QByteArray& head, qint64 size,
                                  qint64 statedSize = -1) {
    constexpr int kBlock = 1 << 20;
    z_stream z = {};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        return QByteArray();
    }
    auto pack = [&z](const QByteArray& in, int flush) {
        QByteArray out(int(deflateBound(&z, uLong(in.size()))) + 64, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        z.avail_in = uInt(in.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        deflate(&z, flush);
        out.truncate(out.size() - int(z.avail_out));
        return out;
    };
    const QByteArray zeros(kBlock, '\0');
    const uLong zerosCrc = crc32(0, reinterpret_cast<const Bytef*>(zeros.constData()), kBlock);
    QByteArray packed = pack(head, Z_FULL_FLUSH);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(head.constData()), uInt(head.size()));
    const qint64 blocks = (size - head.size()) / kBlock;
    QByteArray block;
    for (qint64 i = 0; i < blocks; ++i) {
        if (i < 2) {
            const QByteArray next = pack(zeros, Z_FULL_FLUSH);
            if (i == 1 && next != block) {
                deflateEnd(&z);
                return QByteArray();  // the blocks differ after all: no shortcut
            }
            block = next;
        }
        packed += block;
        crc = crc32_combine(crc, zerosCrc, kBlock);
    }
    const QByteArray rest(int((size - head.size()) % kBlock), '\0');
    packed += pack(rest, Z_FINISH);
    crc = crc32_combine(
        crc, crc32(0, reinterpret_cast<const Bytef*>(rest.constData()), uInt(rest.size())),
        rest.size());
    deflateEnd(&z);
    QFile::remove(scratchPath);
    {
        QuaZip zip(scratchPath);
        if (!zip.open(QuaZip::mdCreate)) {
            return QByteArray();
        }
        QuaZipNewInfo info(QStringLiteral("doc.zov"));
        info.uncompressedSize = ulong(statedSize < 0 ? size : statedSize);
        QuaZipFile f(&zip);
        if (!f.open(QIODevice::WriteOnly, info, nullptr, quint32(crc), Z_DEFLATED,
                    Z_BEST_COMPRESSION, true)) {
            return QByteArray();
        }
        f.write(packed);
        f.close();
        zip.close();
    }
    return readBytes(scratchPath);
}
