// Build-time tool that makes the installer file: the installer's program image,
// zero padding to 1 MiB + k * 64 bytes, the payload marker, then a ZIP archive
// of a staging tree (made by `cmake --install`). The archive keeps the layout
// the installer reads: "/" names relative to the install folder, each folder
// entry before what it holds (folders alphabetically, the top folder's own
// files last), files deflated with data descriptors, no comment. The list of
// installed names goes into the tree as "install.manifest", the last entry.
//
//   zov_pack_setup <program image> <staging folder> <output file>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>
#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <zlib.h>
#include <cstdio>

#include "setup/payload.h"

namespace {

struct Item {
    QString name;  // archive name
    QString path;  // file in the staging tree
    bool folder = false;
};

[[noreturn]] void fail(const QString& message) {
    std::fprintf(stderr, "zov_pack_setup: %s\n", qPrintable(message));
    std::exit(1);
}

// The folders of `dir` alphabetically, each followed by its contents, then the
// files of `dir`.
void collect(const QString& root, const QString& prefix, QList<Item>* items) {
    const QDir dir(root + QLatin1Char('/') + prefix);
    const QFileInfoList all = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QList<QFileInfo> files;
    for (const QFileInfo& info : all) {
        const QString name = prefix + info.fileName();
        if (info.isSymLink() || (!info.isDir() && !info.isFile())) {
            fail(QStringLiteral("only files and folders can be installed: ") + info.filePath());
        }
        if (!refusedEntryName(name).isEmpty()) {
            fail(QStringLiteral("unusable name: ") + name);
        }
        if (info.isDir()) {
            items->append({name + QLatin1Char('/'), info.filePath(), true});
            collect(root, name + QLatin1Char('/'), items);
        } else {
            files.append(info);
        }
    }
    for (const QFileInfo& info : files) {
        items->append({prefix + info.fileName(), info.filePath(), false});
    }
}

QByteArray buildArchive(const QList<Item>& items) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    zip.setDataDescriptorWritingEnabled(true);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdCreate)) {
        fail(QStringLiteral("cannot start the archive"));
    }
    for (const Item& item : items) {
        QuaZipNewInfo info(item.name, item.path);
        QuaZipFile out(&zip);
        const int method = item.folder ? 0 : Z_DEFLATED;
        const int level = item.folder ? 0 : Z_BEST_COMPRESSION;
        if (!out.open(QIODevice::WriteOnly, info, nullptr, 0, method, level)) {
            fail(QStringLiteral("cannot add ") + item.name);
        }
        if (!item.folder) {
            QFile in(item.path);
            if (!in.open(QIODevice::ReadOnly)) {
                fail(QStringLiteral("cannot read ") + item.path);
            }
            while (!in.atEnd()) {
                const QByteArray block = in.read(1 << 16);
                if (out.write(block) != block.size()) {
                    fail(QStringLiteral("cannot compress ") + item.path);
                }
            }
        }
        out.close();
        if (out.getZipError() != ZIP_OK) {
            fail(QStringLiteral("cannot finish ") + item.name);
        }
    }
    zip.close();
    if (zip.getZipError() != ZIP_OK) {
        fail(QStringLiteral("cannot finish the archive"));
    }
    return bytes;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        fail(QStringLiteral("usage: zov_pack_setup <program image> <staging folder> <output>"));
    }
    QFile imageFile(args.at(1));
    if (!imageFile.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read ") + args.at(1));
    }
    QByteArray file = imageFile.readAll();
    const QString root = QFileInfo(args.at(2)).absoluteFilePath();
    if (!QFileInfo(root).isDir()) {
        fail(QStringLiteral("no staging folder ") + root);
    }

    const QString manifestName = QString::fromLatin1(kInstallManifestName);
    QFile::remove(root + QLatin1Char('/') + manifestName);
    QList<Item> items;
    collect(root, QString(), &items);
    items.append({manifestName, root + QLatin1Char('/') + manifestName, false});
    {
        QFile manifest(items.last().path);
        if (!manifest.open(QIODevice::WriteOnly)) {
            fail(QStringLiteral("cannot write ") + manifest.fileName());
        }
        QTextStream out(&manifest);
        out.setCodec("UTF-8");
        for (const Item& item : items) {
            out << item.name << '\n';
        }
    }

    // Padding: the marker starts at 1 MiB plus a whole number of 64-byte blocks.
    qint64 markerAt = qint64(kPayloadScanStart);
    if (file.size() > markerAt) {
        markerAt += (file.size() - markerAt + kPayloadMarkerSize - 1) / kPayloadMarkerSize *
                    kPayloadMarkerSize;
    }
    file.append(QByteArray(int(markerAt - file.size()), '\0'));
    file.append(payloadMarker());
    const QByteArray archive = buildArchive(items);
    file.append(archive);

    // The installer must find this marker and no earlier block.
    quint64 remaining = 0;
    const uchar* base = reinterpret_cast<const uchar*>(file.constData());
    const uchar* found = FindPayload(base, quint64(file.size()), &remaining);
    if (found != base + markerAt + kPayloadMarkerSize) {
        fail(QStringLiteral("the program image holds the marker before the payload"));
    }
    QList<PayloadEntry> entries;
    QString error;
    if (!listPayloadArchive(found, remaining, &entries, &error) || entries.size() != items.size()) {
        fail(QStringLiteral("the archive does not read back: ") + error);
    }

    QSaveFile out(args.at(3));
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size() || !out.commit()) {
        fail(QStringLiteral("cannot write ") + args.at(3));
    }
    QFile::setPermissions(args.at(3), QFile::permissions(args.at(1)));
    std::printf("zov_pack_setup: %s: %d entries, payload at %lld\n", qPrintable(args.at(3)),
                int(items.size()), markerAt + kPayloadMarkerSize);
    return 0;
}
