// The PSD writer: version 1, RGB, 8 bits, four channels, every channel
// PackBits-packed. All numbers big-endian. Layout of the file:
//   header (26) | colour mode data length 0 | image resources length 0 |
//   layer and mask information: length, layer info length L, layer count,
//     the records bottom layer first, then every record's four channels |
//   global layer mask length 0 | merged image: compression 1, 4 x H row
//     lengths, the packed rows channel by channel.
// Each section has a writer of its own; the layer section is streamed (the
// records are held, each layer's pixels are read, packed and written at once)
// so memory stays at one layer.

#include "engine/api/psd_writer.h"

#include <QDebug>
#include <QIODevice>
#include <QImage>
#include <QSaveFile>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "engine/api/pack_bits.h"
#include "engine/canvas/compose/layer_compositor.h"
#include "engine/history/draft_data.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/render/int_rect.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"

namespace {

// The upper bound for the format's 32-bit length fields.
constexpr quint64 kMaxU32 = std::numeric_limits<quint32>::max();

// Big-endian: 0x1234 appends 0x12, then 0x34.
void putU16(QByteArray& out, quint16 v) {
    out.append(char(v >> 8));
    out.append(char(v & 0xFF));
}

void putU32(QByteArray& out, quint32 v) {
    out.append(char(v >> 24));
    out.append(char((v >> 16) & 0xFF));
    out.append(char((v >> 8) & 0xFF));
    out.append(char(v & 0xFF));
}

// Overwrites four bytes in place. It patches channel lengths into records that are already built.
void setU32(uchar* at, quint32 v) {
    at[0] = uchar(v >> 24);
    at[1] = uchar(v >> 16);
    at[2] = uchar(v >> 8);
    at[3] = uchar(v);
}

// Device writes that remember the first failure and its reason.
class Sink {
public:
    Sink(QIODevice* device, QString* error) : device_(device), error_(error) {}
    // After the first failure, every write and seek returns false without touching the device, so
    // callers can check the result once at the end.
    bool write(const char* data, qint64 size) {
        if (!ok_) {
            return false;
        }
        qint64 done = 0;
        // QIODevice::write may take fewer bytes than asked, so the loop repeats until all are
        // written. A result of 0 or less counts as failure.
        while (done < size) {
            const qint64 n = device_->write(data + done, size - done);
            if (n <= 0) {
                return fail(QStringLiteral("写入失败: %1").arg(device_->errorString()));
            }
            done += n;
        }
        return true;
    }
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    bool seek(qint64 pos) {
        if (ok_ && !device_->seek(pos)) {
            return fail(QStringLiteral("定位失败: %1").arg(device_->errorString()));
        }
        return ok_;
    }
    // Only the first message reaches error_ and the log; later calls just return false.
    bool fail(const QString& message) {
        if (ok_) {
            ok_ = false;
            if (error_) {
                *error_ = message;
            }
            qWarning().noquote() << "psd:" << message;
        }
        return false;
    }
    bool ok() const { return ok_; }

private:
    QIODevice* device_;
    QString* error_;
    bool ok_ = true;
};

// One section of the file. build() answers the whole section, or nothing
// for a section that writes itself; write() answers the bytes written, -1
// on failure.
class WriterFace {
public:
    // The destructor is pure but defined below, because every derived destructor calls it.
    virtual ~WriterFace() = 0;
    virtual std::unique_ptr<QByteArray> build() { return nullptr; }
    virtual qint64 write(Sink& sink) {
        std::unique_ptr<QByteArray> bytes = build();
        if (!bytes) {
            return 0;
        }
        return sink.write(*bytes) ? bytes->size() : -1;
    }
};
WriterFace::~WriterFace() = default;

class HeaderWriter : public WriterFace {
public:
    HeaderWriter(int width, int height) : width_(width), height_(height) {}
    // Builds the 26-byte header: signature (4), version 1 (2), six reserved zeros, 4 channels (2),
    // height then width (4 each), depth 8 (2) and mode 3 (2).
    std::unique_ptr<QByteArray> build() override {
        auto out = std::make_unique<QByteArray>("8BPS");
        putU16(*out, 1);
        out->append(6, '\0');
        putU16(*out, 4);
        putU32(*out, quint32(height_));
        putU32(*out, quint32(width_));
        putU16(*out, 8);
        putU16(*out, 3);
        return out;
    }

private:
    int width_;
    int height_;
};

class ColorModeWriter : public WriterFace {
public:
    // Four zero bytes, that is, a section length of 0.
    std::unique_ptr<QByteArray> build() override { return std::make_unique<QByteArray>(4, '\0'); }
};

class ImageResWriter : public WriterFace {
public:
    std::unique_ptr<QByteArray> build() override { return std::make_unique<QByteArray>(4, '\0'); }
};

// The four channels of one image, packed row by row: the channel's bytes are
// gathered from the RGBA pixels (rows top first in `rowOf`), every row packed
// into `packed` and its length noted.
struct PackedChannel {
    // rowLengths holds one packed length per row, bytes is sized for the worst case, and total is
    // how many bytes were really used.
    std::vector<quint16> rowLengths;
    std::vector<uchar> bytes;
    quint64 total = 0;
};

void packChannel(const uchar* pixels, int width, int height, int channel, bool bottomUp,
                 std::vector<uchar>& row, PackedChannel* out) {
    out->rowLengths.resize(size_t(height));
    // Reserves packBitsBound(width) bytes for every row, so no row can overrun whatever the data.
    out->bytes.resize(size_t(height) * size_t(packBitsBound(width)));
    row.resize(size_t(width));
    size_t at = 0;
    for (int y = 0; y < height; ++y) {
        // Layer pixels come in GL order, bottom row first, so with bottomUp set, output row 0
        // reads source row height-1.
        const int source = bottomUp ? height - 1 - y : y;
        // Picks every fourth byte starting at the channel's offset: 0 for R, 1 for G, 2 for B, 3
        // for A.
        const uchar* p = pixels + size_t(source) * size_t(width) * 4 + size_t(channel);
        for (int x = 0; x < width; ++x) {
            row[size_t(x)] = p[size_t(x) * 4];
        }
        const int n = packBits(row.data(), width, out->bytes.data() + at);
        out->rowLengths[size_t(y)] = quint16(n);
        at += size_t(n);
    }
    out->total = at;
}

// Two big-endian bytes per row length.
QByteArray rowTable(const std::vector<quint16>& lengths) {
    QByteArray out;
    out.reserve(int(lengths.size() * 2));
    for (quint16 n : lengths) {
        putU16(out, n);
    }
    return out;
}

// Layer and mask information. The record blocks are built first with their
// channel information zeroed, the channel data is written after the space
// they take, and the blocks go in last, once every channel length is known.
class LayerMaskWriter : public WriterFace {
public:
    LayerMaskWriter(const std::vector<PsdLayerSource>& layers, int width, int height, qint64 offset)
        : layers_(layers), width_(width), height_(height), offset_(offset) {}

    qint64 write(Sink& sink) override {
        // blocks[0] holds the layer count, and blocks[i + 1] holds layer i's record.
        std::vector<QByteArray> blocks;
        QByteArray count;
        putU16(count, quint16(layers_.size()));
        blocks.push_back(count);
        quint64 recordBytes = 2;
        for (const PsdLayerSource& layer : layers_) {
            blocks.push_back(recordBlock(layer));
            recordBytes += quint64(blocks.back().size());
        }
        // Skips the 8 bytes of the two length fields plus the count and records, so channel data
        // lands after the space the records will fill.
        if (!sink.seek(offset_ + 8 + qint64(recordBytes))) {
            return -1;
        }
        // One RGBA buffer is reused for every layer, so memory stays at one canvas-sized image.
        const size_t pixelBytes = size_t(width_) * size_t(height_) * 4;
        std::unique_ptr<uchar[]> pixels(new (std::nothrow) uchar[pixelBytes]);
        if (!pixels) {
            sink.fail(QStringLiteral("内存不足"));
            return -1;
        }
        std::vector<uchar> row;
        PackedChannel channel;
        // total starts at the record bytes because the layer info length covers the count, the
        // records and all channel data.
        quint64 total = recordBytes;
        for (size_t i = 0; i < layers_.size(); ++i) {
            const PsdLayerSource& layer = layers_[i];
            if (!layer.readPixels || !layer.readPixels(pixels.get())) {
                sink.fail(QStringLiteral("图层像素无法读取: %1").arg(layer.name));
                return -1;
            }
            // Offset 18 is past the four 4-byte bounds and the 2-byte channel count, at the 24
            // bytes of channel information.
            uchar* info = reinterpret_cast<uchar*>(blocks[i + 1].data()) + 18;
            for (int c = 0; c < 4; ++c) {
                packChannel(pixels.get(), width_, height_, c, true, row, &channel);
                // Each channel holds its own compression code (2), its row table (2 per row) and
                // packed bytes. Height 100 with 3000 packed bytes gives 3202.
                const quint64 length = 2 + 2 * quint64(height_) + channel.total;
                total += length;
                // The 12 covers the two length fields and the global mask length, so the section
                // length written below also fits in 32 bits.
                if (length > kMaxU32 || total + 12 > kMaxU32) {
                    sink.fail(QStringLiteral("图层数据超出PSD格式的长度上限"));
                    return -1;
                }
                QByteArray head;
                putU16(head, 1);
                head.append(rowTable(channel.rowLengths));
                if (!sink.write(head) ||
                    !sink.write(reinterpret_cast<const char*>(channel.bytes.data()),
                                qint64(channel.total))) {
                    return -1;
                }
                // Each 6-byte entry holds an id (0, 1 and 2 for colour, 0xFFFF for transparency)
                // and the channel's 4-byte length.
                const quint16 id = c == 3 ? quint16(0xFFFF) : quint16(c);
                info[c * 6] = uchar(id >> 8);
                info[c * 6 + 1] = uchar(id & 0xFF);
                setU32(info + c * 6 + 2, quint32(length));
            }
        }
        // The layer info length is written as it is, odd or not: outside
        // readers (ImageMagick among them) read it without padding.
        QByteArray lengths;
        // The section length is total plus the layer info length field and the 4-byte global mask
        // length.
        putU32(lengths, quint32(total + 8));
        putU32(lengths, quint32(total));
        // Now that every length is known, the writer goes back to the section start to write both
        // lengths and the finished records.
        if (!sink.seek(offset_) || !sink.write(lengths)) {
            return -1;
        }
        for (const QByteArray& block : blocks) {
            if (!sink.write(block)) {
                return -1;
            }
        }
        // Jumps past the channel data to write the global layer mask length, 0.
        if (!sink.seek(offset_ + 8 + qint64(total)) || !sink.write(QByteArray(4, '\0'))) {
            return -1;
        }
        // The bytes from offset_ to the section's end: two length fields, total and the mask
        // length.
        return qint64(total) + 12;
    }

private:
    QByteArray recordBlock(const PsdLayerSource& layer) const {
        QByteArray out;
        // Bounds 0, 0, height, width: every layer covers the whole canvas.
        putU32(out, 0);
        putU32(out, 0);
        putU32(out, quint32(height_));
        putU32(out, quint32(width_));
        putU16(out, 4);
        out.append(24, '\0');  // channel information, filled in later
        out.append("8BIM", 4);
        // The key is cut or space-padded to exactly 4 bytes.
        QByteArray key = layer.blendKey.left(4);
        key.append(4 - key.size(), ' ');
        out.append(key);
        out.append(char(uchar(std::clamp(layer.opacity, 0, 255))));
        out.append(char(layer.clipped ? 1 : 0));
        // Bit 0 marks alpha as locked and bit 1 marks the layer hidden, so a visible unlocked
        // layer gives 0.
        out.append(char((layer.lockAlpha ? 1 : 0) | (layer.visible ? 0 : 2)));
        out.append('\0');
        const QByteArray name = psd::pascalName(layer.name);
        // The length byte plus the name, rounded up to a multiple of 4. A 5-byte name gives (6 +
        // 3) / 4 * 4 = 8.
        const int field = ((name.size() + 1) + 3) / 4 * 4;
        const QVector<ushort> utf16(layer.name.utf16(), layer.name.utf16() + layer.name.size());
        const int units = utf16.size();
        // Extra data length: 4 (mask length), 4 (blending ranges length), 40 (ranges), 12 (luni
        // signature, key and length) and 4 (unit count) make 64. The padded name and the UTF-16
        // units are added to that.
        putU32(out, quint32(64 + field + 2 * units));
        putU32(out, 0);
        // 40 bytes of blending ranges, written as ten copies of the same 4-byte entry.
        putU32(out, 40);
        for (int i = 0; i < 10; ++i) {
            out.append("\x00\x00\xFF\xFF", 4);
        }
        // The length byte holds the padded field size minus one, so the
        // padding counts as part of the name.
        out.append(char(uchar(field - 1)));
        out.append(name);
        out.append(field - 1 - name.size(), '\0');
        out.append("8BIMluni", 8);
        // UTF-16 code units are counted, so a character outside the basic plane takes two.
        putU32(out, quint32(4 + 2 * units));
        putU32(out, quint32(units));
        for (ushort u : utf16) {
            putU16(out, u);
        }
        return out;
    }

    const std::vector<PsdLayerSource>& layers_;
    int width_;
    int height_;
    qint64 offset_;
};

// The merged image: premultiplied R, G, B and the alpha, packed by rows.
class ImageDataWriter : public WriterFace {
public:
    ImageDataWriter(const QImage& merged) : merged_(merged) {}
    qint64 write(Sink& sink) override {
        // Converting to ARGB32 lets each pixel be read as one QRgb whatever the source format.
        const QImage image = merged_.convertToFormat(QImage::Format_ARGB32);
        const int width = image.width();
        const int height = image.height();
        std::vector<uchar> rgba(size_t(width) * size_t(height) * 4);
        for (int y = 0; y < height; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            uchar* out = rgba.data() + size_t(y) * size_t(width) * 4;
            for (int x = 0; x < width; ++x) {
                const QRgb p = line[x];
                const int a = qAlpha(p);
                // Premultiplies by alpha: red 255 at alpha 128 becomes 128.
                out[0] = uchar(qRed(p) * a / 255);
                out[1] = uchar(qGreen(p) * a / 255);
                out[2] = uchar(qBlue(p) * a / 255);
                out[3] = uchar(a);
                out += 4;
            }
        }
        std::vector<uchar> row;
        PackedChannel channels[4];
        QByteArray head;
        // The merged image has one compression code for all channels, then every channel's row
        // table, then all the packed data, unlike the per-channel headers of the layers.
        putU16(head, 1);
        qint64 size = 2;
        for (int c = 0; c < 4; ++c) {
            packChannel(rgba.data(), width, height, c, false, row, &channels[c]);
            head.append(rowTable(channels[c].rowLengths));
            // The section size adds, for each channel, 2 bytes per row and its packed bytes to the
            // 2-byte code.
            size += 2 * qint64(height) + qint64(channels[c].total);
        }
        if (!sink.write(head)) {
            return -1;
        }
        for (const PackedChannel& channel : channels) {
            if (!sink.write(reinterpret_cast<const char*>(channel.bytes.data()),
                            qint64(channel.total))) {
                return -1;
            }
        }
        return size;
    }

private:
    // Only a reference is kept, so the image must outlive write(). In writeDocument it comes from
    // the caller.
    const QImage& merged_;
};

}  // namespace

namespace psd {

QByteArray blendKey(int mode) {
    static const char* const kKeys[] = {"norm", "mul ", "scrn", "lddg", "dark", "idiv", "div ",
                                        "over", "sLit", "fdiv", "colr", "lum ", "sat "};
    // Any mode outside the 13 known keys, negative ones included, falls back to "norm".
    if (mode < 0 || mode >= int(sizeof(kKeys) / sizeof(kKeys[0]))) {
        return "norm";
    }
    return kKeys[mode];
}

QByteArray pascalName(const QString& name) {
    // The 255-byte limit fits the name's one-byte length prefix.
    QByteArray bytes = name.toLocal8Bit();
    if (bytes.size() <= 255) {
        return bytes;
    }
    // Cut before the first byte of the character that would not fit
    // (continuation bytes are 10xxxxxx).
    int cut = 255;
    // If byte 255 starts or ends a character, the cut stays at 255. If it is a continuation byte,
    // the cut moves back to that character's first byte, and truncate drops it whole.
    while (cut > 0 && (uchar(bytes[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    bytes.truncate(cut);
    return bytes;
}

bool writeDocument(QIODevice* device, int width, int height,
                   const std::vector<PsdLayerSource>& layers, const QImage& merged,
                   QString* error) {
    Sink sink(device, error);
    // The merged image must match the canvas size, because every layer record declares the full
    // width and height.
    if (width <= 0 || height <= 0 || merged.width() != width || merged.height() != height) {
        return sink.fail(QStringLiteral("合成图像无效"));
    }
    if (width > kMaxSide || height > kMaxSide) {
        return sink.fail(QStringLiteral("画布超出PSD格式的尺寸上限 (%1)").arg(kMaxSide));
    }
    if (layers.size() > size_t(kMaxLayers)) {
        return sink.fail(QStringLiteral("图层数超出PSD格式的上限 (%1)").arg(kMaxLayers));
    }
    HeaderWriter header(width, height);
    ColorModeWriter colorMode;
    ImageResWriter resources;
    // After the header (26) and two empty sections (4 each), offset reaches 34, where the layer
    // section starts.
    qint64 offset = 0;
    for (WriterFace* writer : std::initializer_list<WriterFace*>{&header, &colorMode, &resources}) {
        const qint64 n = writer->write(sink);
        if (n < 0) {
            return false;
        }
        offset += n;
    }
    LayerMaskWriter layerMask(layers, width, height, offset);
    const qint64 n = layerMask.write(sink);
    // The seek places the device at the end of the layer section, whatever position the section's
    // own writes left it at.
    if (n < 0 || !sink.seek(offset + n)) {
        return false;
    }
    ImageDataWriter imageData(merged);
    // sink.ok() also catches a failure recorded on a path that did not return -1.
    return imageData.write(sink) >= 0 && sink.ok();
}

bool writeFile(const QString& path, int width, int height,
               const std::vector<PsdLayerSource>& layers, const QImage& merged, QString* error) {
    // QSaveFile writes to a temporary file and replaces the target only on commit(). A failed
    // export leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qDebug() << "创建文件夹失败" << path;
        if (error) {
            *error = QStringLiteral("无法创建文件: %1").arg(file.errorString());
        }
        return false;
    }
    if (!writeDocument(&file, width, height, layers, merged, error)) {
        // Discards the partial output; writeDocument has already set the error message.
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error) {
            *error = QStringLiteral("写入失败: %1").arg(file.errorString());
        }
        qWarning().noquote() << "psd: commit failed:" << file.errorString();
        return false;
    }
    return true;
}

}  // namespace psd

bool writePsd(const QString& path, DraftData* draft, LayerCompositor* compositor,
              const QImage* merged, PaintSurface* scratch, QString* error) {
    // Any missing piece gives the same error and writes nothing.
    if (!draft || !draft->workDrawData() || !compositor || !merged || merged->isNull() ||
        !scratch) {
        if (error) {
            *error = QStringLiteral("无可导出的图像");
        }
        return false;
    }
    const DrawData& drawData = *draft->workDrawData();
    const int width = merged->width();
    const int height = merged->height();
    const int canvasWidth = compositor->canvasWidth();
    const int canvasHeight = compositor->canvasHeight();
    // The merged image sits centred on the canvas. A 1000x800 canvas with a 600x400 image gives
    // left 200 and top 200, so glRect spans rows 200 to 600.
    const int left = (canvasWidth - width) / 2;
    const int top = (canvasHeight - height) / 2;
    // The read-back works in GL rows, counted from the canvas's bottom edge.
    const IntRect glRect(left, canvasHeight - (top + height), left + width, canvasHeight - top);

    std::vector<PsdLayerSource> layers;
    // A visible background becomes the first, bottom layer, filled with the background colour.
    if (!drawData.bgishide()) {
        PsdLayerSource background;
        background.name = QStringLiteral("背景");
        const QRgb color = QRgb(drawData.bgcolor());
        // Captures by value, so the lambda doesn't depend on locals of this function.
        background.readPixels = [color, width, height](uchar* rgba) {
            const uchar pixel[4] = {uchar(qRed(color)), uchar(qGreen(color)), uchar(qBlue(color)),
                                    uchar(qAlpha(color))};
            const size_t count = size_t(width) * size_t(height);
            for (size_t i = 0; i < count; ++i) {
                std::memcpy(rgba + i * 4, pixel, 4);
            }
            return true;
        };
        layers.push_back(std::move(background));
    }
    const auto& stacks = compositor->layerMap();
    // Stacks are walked in the map's order, skipping null stacks and layers without info.
    for (auto it = stacks.cbegin(); it != stacks.cend(); ++it) {
        if (!it.value()) {
            continue;
        }
        for (Layer* layer : *it.value()) {
            const LayerInfo* info = layer ? layer->info() : nullptr;
            if (!info) {
                continue;
            }
            PsdLayerSource source;
            source.name = QString::fromStdString(info->name());
            if (source.name.isEmpty()) {
                // Unnamed layers get a name built from their layer number.
                source.name = QStringLiteral("图层%1").arg(info->layerno());
            }
            // Opacity is scaled from 0..1 and truncated: 0.5 gives 127.
            source.opacity = std::clamp(int(info->opacity() * 255.0f), 0, 255);
            source.visible = info->visible();
            source.lockAlpha = info->islockalpha();
            // Only the top and middle members of a clip group are marked clipped.
            source.clipped = info->clipmasktype() == LayerInfo::MASK_TOP ||
                             info->clipmasktype() == LayerInfo::MASK_MIDDLE;
            source.blendKey = psd::blendKey(layer->blendMode());
            // The layer and scratch pointers are captured raw and are used while writeFile runs,
            // so they must stay valid until it returns. The rect is copied because readRegionVia
            // takes a non-const pointer.
            source.readPixels = [layer, glRect, scratch](uchar* rgba) {
                IntRect rect = glRect;
                return layer->readRegionVia(&rect, rgba, scratch) != nullptr;
            };
            layers.push_back(std::move(source));
        }
    }
    return psd::writeFile(path, width, height, layers, *merged, error);
}
