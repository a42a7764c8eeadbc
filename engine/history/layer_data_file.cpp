#include "engine/history/layer_data_file.h"

#include <lz4.h>

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <new>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

#include "engine/protobuf/record_validators.h"
#include "foundation/byte_order.h"
#include "foundation/file_utils.h"
#include "foundation/replace_file.h"

namespace {

// width × height × 4 == rawSize, without overflow for any int32 values.
bool rawSizeMatches(qint32 rawSize, qint32 width, qint32 height) {
    return rawSize > 0 && rawSize % 4 == 0 && qint64(width) * height == rawSize / 4;
}

// LZ4 cannot expand one input byte to more than 255 output bytes; a block
// announcing more would make us allocate for data it cannot hold.
constexpr qint64 kMaxLz4Ratio = 255;
constexpr qint64 kLz4RatioSlack = 1024;

// Buffers handed back and kept for the next blocks: as many as the bands of
// a large layer.
constexpr size_t kMaxSpares = 4;

// A new buffer for a block's pixels. Fresh memory costs a page fault for
// every 4 KiB on its first write, which for a canvas-sized band costs more
// than decompressing into it; large buffers ask for huge pages, so a band
// faults in a few dozen times instead of thousands.
std::unique_ptr<char[]> newBlockBuffer(qint32 bytes) {
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size_t(bytes)]);
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr quintptr kHuge = quintptr(2) << 20;
    if (buffer && bytes >= qint32(4 * kHuge)) {
        const quintptr start = (quintptr(buffer.get()) + kHuge - 1) & ~(kHuge - 1);
        const quintptr end = (quintptr(buffer.get()) + quintptr(bytes)) & ~(kHuge - 1);
        if (end > start) {
            // Advice only: where it is not taken the buffer works the same.
            madvise(reinterpret_cast<void*>(start), size_t(end - start), MADV_HUGEPAGE);
        }
    }
#endif
    return buffer;
}

void putBe32(char* out, qint32 value) {
    const quint32 v = quint32(value);
    out[0] = char(v >> 24);
    out[1] = char(v >> 16);
    out[2] = char(v >> 8);
    out[3] = char(v);
}

}  // namespace

LayerDataFile::LayerDataFile() = default;

LayerDataFile::~LayerDataFile() {
    close();
}

QString LayerDataFile::pathFor(const QString& layersFolder, const QString& layerId) {
    if (layersFolder.isEmpty() || !validators::isSafeId(layerId)) {
        return QString();
    }
    return layersFolder + QLatin1Char('/') + layerId;
}

bool LayerDataFile::isOpen() const {
    return reader_ || writer_;
}

void LayerDataFile::create(const QString& path, const LayerDataHeader& header) {
    close();
    // Until the header is written, a close() reports the failure.
    failed_ = true;
    if (path.isEmpty()) {
        return;
    }
    ensureDir(QFileInfo(path).absolutePath());
    std::unique_ptr<ReplaceFile> file(new ReplaceFile(path));
    if (!file->open()) {
        qDebug() << "layer data not created:" << path;
        return;
    }
    const char* tag = LayerDataHeader::tagText();
    const int tagLength = int(std::strlen(tag));
    char head[LayerDataHeader::kSize];
    std::memset(head, 0, sizeof head);
    std::memcpy(head, tag, size_t(tagLength));
    putBe32(head + tagLength, header.version);
    putBe32(head + tagLength + 4, header.width);
    putBe32(head + tagLength + 8, header.height);
    head[tagLength + 12] = header.compressed ? 1 : 0;
    if (!file->write(head, sizeof head)) {
        return;
    }
    writer_ = std::move(file);
    failed_ = false;
}

void LayerDataFile::writeBlock(const char* pixels, qint32 rawSize, qint32 x, qint32 y, qint32 width,
                               qint32 height) {
    if (!writer_ || failed_) {
        return;
    }
    if (!pixels || rawSize <= 0 || width <= 0 || height <= 0 ||
        !rawSizeMatches(rawSize, width, height) || rawSize > LZ4_MAX_INPUT_SIZE) {
        qDebug() << "layer data block refused: size" << rawSize << width << height;
        failed_ = true;
        writer_->fail();
        return;
    }
    const int bound = LZ4_compressBound(rawSize);
    if (buffer_.size() < LayerDataBlock::kHeaderSize + bound) {
        buffer_ = QByteArray();  // the old one is not needed while growing
        buffer_.resize(LayerDataBlock::kHeaderSize + bound);
    }
    char* out = buffer_.data();
    const int packed =
        LZ4_compress_default(pixels, out + LayerDataBlock::kHeaderSize, rawSize, bound);
    if (packed <= 0) {
        failed_ = true;
        writer_->fail();
        return;
    }
    putBe32(out, rawSize);
    putBe32(out + 4, packed);
    putBe32(out + 8, x);
    putBe32(out + 12, y);
    putBe32(out + 16, width);
    putBe32(out + 20, height);
    if (!writer_->write(out, LayerDataBlock::kHeaderSize + qint64(packed))) {
        failed_ = true;
    }
}

std::unique_ptr<LayerDataHeader> LayerDataFile::open(const QString& path) {
    close();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isDir()) {
        return nullptr;
    }
    std::unique_ptr<QFile> file(new QFile(path));
    if (!file->open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    const char* tag = LayerDataHeader::tagText();
    const int tagLength = int(std::strlen(tag));
    std::unique_ptr<LayerDataHeader> header(new LayerDataHeader);
    const QByteArray head = file->read(LayerDataHeader::kSize);
    // The tag is compared as text up to its first zero byte.
    const QByteArray readTag = head.left(tagLength);
    const int nul = readTag.indexOf('\0');
    header->tag = QString::fromLocal8Bit(nul < 0 ? readTag : readTag.left(nul));
    if (header->tag != QLatin1String(tag) || head.size() < LayerDataHeader::kSize) {
        // Not ours, or too short to hold a header: nothing in it is usable.
        return header;
    }
    const uchar* p = reinterpret_cast<const uchar*>(head.constData());
    quint32 version = 0, width = 0, height = 0;
    readU32Be(p, head.size(), tagLength, &version);
    readU32Be(p, head.size(), tagLength + 4, &width);
    readU32Be(p, head.size(), tagLength + 8, &height);
    header->version = qint32(version);
    header->width = qint32(width);
    header->height = qint32(height);
    header->compressed = p[tagLength + 12] != 0;
    width_ = header->width;
    height_ = header->height;
    failed_ = false;
    reader_ = std::move(file);
    return header;
}

std::unique_ptr<LayerDataBlock> LayerDataFile::readBlock() {
    if (!reader_ || failed_) {
        return nullptr;
    }
    const qint64 available = reader_->size() - reader_->pos();
    if (available <= LayerDataBlock::kHeaderSize) {
        return nullptr;
    }
    // From here on any failure is final: what follows a damaged block has no
    // reliable start.
    failed_ = true;
    uchar head[LayerDataBlock::kHeaderSize];
    if (reader_->read(reinterpret_cast<char*>(head), sizeof head) != qint64(sizeof head)) {
        return nullptr;
    }
    qint32 field[6];
    for (int i = 0; i < 6; ++i) {
        quint32 v = 0;
        readU32Be(head, sizeof head, i * 4, &v);
        field[i] = qint32(v);
    }
    const qint32 rawSize = field[0], packed = field[1], x = field[2], y = field[3],
                 width = field[4], height = field[5];
    if (rawSize <= 0 || packed <= 0 || x < 0 || y < 0 || width <= 0 || height <= 0) {
        return nullptr;
    }
    if (qint64(packed) > available - LayerDataBlock::kHeaderSize) {
        return nullptr;
    }
    if (qint64(x) + width > width_ || qint64(y) + height > height_ ||
        !rawSizeMatches(rawSize, width, height)) {
        qDebug() << "layer data block outside its layer:" << x << y << width << height;
        return nullptr;
    }
    if (packed > LZ4_compressBound(rawSize) ||
        qint64(rawSize) > qint64(packed) * kMaxLz4Ratio + kLz4RatioSlack) {
        return nullptr;
    }
    if (buffer_.size() < packed) {
        buffer_ = QByteArray();
        buffer_.resize(packed);
    }
    if (reader_->read(buffer_.data(), packed) != packed) {
        return nullptr;
    }
    std::unique_ptr<char[]> pixels;
    qint64 capacity = rawSize;
    // The smallest kept buffer that holds the block.
    auto fit = spares_.end();
    for (auto it = spares_.begin(); it != spares_.end(); ++it) {
        if (it->capacity >= rawSize && (fit == spares_.end() || it->capacity < fit->capacity)) {
            fit = it;
        }
    }
    if (fit != spares_.end()) {
        pixels = std::move(fit->pixels);
        capacity = fit->capacity;
        spares_.erase(fit);
    } else {
        pixels = newBlockBuffer(rawSize);
        if (!pixels) {
            qDebug() << "no memory for a layer data block of" << rawSize << "bytes";
            return nullptr;
        }
    }
    if (LZ4_decompress_safe(buffer_.constData(), pixels.get(), packed, rawSize) != rawSize) {
        qDebug() << "layer data block does not decompress to its size";
        LayerDataBlock failed;
        failed.pixels = std::move(pixels);
        failed.capacity = capacity;
        keepBuffer(failed);
        return nullptr;
    }
    std::unique_ptr<LayerDataBlock> block(new LayerDataBlock);
    block->pixels = std::move(pixels);
    block->capacity = capacity;
    block->rawSize = rawSize;
    block->x = x;
    block->y = y;
    block->width = width;
    block->height = height;
    failed_ = false;
    return block;
}

void LayerDataFile::recycle(std::unique_ptr<LayerDataBlock> block) {
    if (block) {
        keepBuffer(*block);
    }
}

void LayerDataFile::keepBuffer(LayerDataBlock& block) {
    if (!block.pixels || block.capacity <= 0) {
        block.pixels.reset();
        return;
    }
    if (spares_.size() < kMaxSpares) {
        spares_.push_back(Spare{std::move(block.pixels), block.capacity});
        return;
    }
    // Full: the new buffer stands in for the smallest kept one when larger.
    auto smallest =
        std::min_element(spares_.begin(), spares_.end(),
                         [](const Spare& a, const Spare& b) { return a.capacity < b.capacity; });
    if (smallest->capacity < block.capacity) {
        smallest->pixels = std::move(block.pixels);
        smallest->capacity = block.capacity;
    }
    block.pixels.reset();
}

void LayerDataFile::discard() {
    writer_.reset();  // removes the temporary file
    close();
}

bool LayerDataFile::close() {
    bool ok = !failed_ || reader_;
    if (writer_) {
        ok = !failed_ && writer_->commit();
    }
    if (!ok && !reader_) {
        qDebug() << "layer data not saved";
    }
    writer_.reset();
    reader_.reset();
    failed_ = false;
    width_ = height_ = 0;
    return ok;
}
