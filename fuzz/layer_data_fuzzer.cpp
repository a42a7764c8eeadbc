// The layer-data reader on arbitrary files: whatever the bytes, reading ends
// cleanly, and every block handed out fits its layer and holds exactly its
// raw size. Blocks that come out are written again and must read back the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "engine/history/layer_data_file.h"

namespace {

const QString& scratch() {
    static QTemporaryDir dir;
    static const QString path = dir.path();
    return path;
}

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString in = scratch() + QStringLiteral("/in");
    const QString out = scratch() + QStringLiteral("/out");
    {
        QFile f(in);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    LayerDataFile reader;
    std::unique_ptr<LayerDataHeader> header = reader.open(in);
    if (!header || !reader.isOpen()) {
        return 0;
    }
    LayerDataFile writer;
    writer.create(out, *header);
    QList<QByteArray> blocks;
    while (std::unique_ptr<LayerDataBlock> b = reader.readBlock()) {
        check(b->rawSize > 0 && b->width > 0 && b->height > 0 && b->x >= 0 && b->y >= 0);
        check(qint64(b->x) + b->width <= header->width);
        check(qint64(b->y) + b->height <= header->height);
        check(qint64(b->width) * b->height == b->rawSize / 4 && b->rawSize % 4 == 0);
        blocks << QByteArray(b->pixels.get(), b->rawSize);
        writer.writeBlock(b->pixels.get(), b->rawSize, b->x, b->y, b->width, b->height);
        reader.recycle(std::move(b));
    }
    reader.close();
    check(writer.close());

    LayerDataFile again;
    std::unique_ptr<LayerDataHeader> h2 = again.open(out);
    check(h2 && h2->width == header->width && h2->height == header->height);
    for (const QByteArray& expected : blocks) {
        std::unique_ptr<LayerDataBlock> b = again.readBlock();
        check(b && QByteArray(b->pixels.get(), b->rawSize) == expected);
    }
    check(!again.readBlock());
    return 0;
}
