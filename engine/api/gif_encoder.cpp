// The GIF encoder. File layout (two-byte numbers little-endian):
//   "GIF89a" | width, height, 0xF0, 0, 0, two black colour entries |
//   looping block 21 FF 0B "NETSCAPE2.0" 03 01 00 00 00 (delay other than 0) |
//   per frame: graphic control 21 F9 04 <0x05 opaque, 0x09 transparent>
//   <delay> 00 00, descriptor 2C 0 0 width height 0x87, 256 colours (entry 0
//   black), minimum code size 8 and the LZW sub-blocks, 00 | trailer 3B.

#include "engine/api/gif_encoder.h"

#include <QDebug>
#include <QIODevice>
#include <QSaveFile>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Pixels are 4 bytes each and are swapped by pixel index; memcpy moves them without assuming any
// alignment of the buffer.
inline void swapPixels(uchar* pixels, int a, int b) {
    quint32 pa;
    quint32 pb;
    std::memcpy(&pa, pixels + size_t(a) * 4, 4);
    std::memcpy(&pb, pixels + size_t(b) * 4, 4);
    std::memcpy(pixels + size_t(a) * 4, &pb, 4);
    std::memcpy(pixels + size_t(b) * 4, &pa, 4);
}

// Lomuto partition around the pixel at `pivot`; equal values alternate
// sides so that runs of one colour split evenly.
int partition(uchar* pixels, int left, int right, int component, int pivot) {
    // Works on the half-open range [left, right) and compares only byte `component` of each pixel.
    // The pivot is parked at right - 1, values below it are moved to the front, and the pivot is
    // then swapped to the returned position. Equal values alternate sides: the first stays above,
    // the second goes below, and so on.
    const int pivotValue = pixels[size_t(pivot) * 4 + size_t(component)];
    swapPixels(pixels, pivot, right - 1);
    int store = left;
    bool split = false;
    for (int i = left; i < right - 1; ++i) {
        const int value = pixels[size_t(i) * 4 + size_t(component)];
        if (value < pivotValue) {
            swapPixels(pixels, i, store);
            ++store;
        } else if (value == pivotValue) {
            if (split) {
                swapPixels(pixels, i, store);
                ++store;
            }
            split = !split;
        }
    }
    swapPixels(pixels, store, right - 1);
    return store;
}

// A quickselect: it narrows [left, right) around each pivot until position `needed` is a pivot.
// Afterwards no pixel before `needed` has a larger component value than any pixel from `needed`
// on.
void partitionByMedian(uchar* pixels, int left, int right, int component, int needed) {
    while (left < right - 1) {
        const int pivot = partition(pixels, left, right, component, left + (right - left) / 2);
        if (pivot == needed) {
            return;
        }
        if (needed < pivot) {
            right = pivot;
        } else {
            left = pivot + 1;
        }
    }
}

// A median cut that fills palette entries [first, last) from `count` pixels and records each split
// in a heap-numbered tree (children node*2 and node*2+1). The top call gives range [1, 256) split
// at 128 with step 64. Its left half [1, 128) then splits at 64 and its right half [128, 256) at
// 192. A range of one entry gets the rounded mean colour of its pixels.
void splitPalette(GifPalette* pal, uchar* pixels, int count, int first, int last, int splitEntry,
                  int distance, int node) {
    if (last <= first || count == 0) {
        return;
    }
    if (last == first + 1) {
        quint64 r = 0;
        quint64 g = 0;
        quint64 b = 0;
        for (int i = 0; i < count; ++i) {
            r += pixels[size_t(i) * 4];
            g += pixels[size_t(i) * 4 + 1];
            b += pixels[size_t(i) * 4 + 2];
        }
        const quint64 n = quint64(count);
        pal->r[first] = uchar((r + n / 2) / n);
        pal->g[first] = uchar((g + n / 2) / n);
        pal->b[first] = uchar((b + n / 2) / n);
        return;
    }
    int minR = 255, maxR = 0, minG = 255, maxG = 0, minB = 255, maxB = 0;
    for (int i = 0; i < count; ++i) {
        const uchar* p = pixels + size_t(i) * 4;
        minR = std::min<int>(minR, p[0]);
        maxR = std::max<int>(maxR, p[0]);
        minG = std::min<int>(minG, p[1]);
        maxG = std::max<int>(maxG, p[1]);
        minB = std::min<int>(minB, p[2]);
        maxB = std::max<int>(maxB, p[2]);
    }
    const int rangeR = maxR - minR;
    const int rangeG = maxG - minG;
    const int rangeB = maxB - minB;
    // Splits along the widest channel. Green wins ties with blue, and red must be strictly wider
    // than both; equal ranges pick green.
    int component = 1;
    if (rangeB > rangeG) {
        component = 2;
    }
    if (rangeR > rangeB && rangeR > rangeG) {
        component = 0;
    }
    // Pixels are shared in proportion to entries. For example, 1000 pixels over [1, 256) split at
    // 128 give 1000 * 127 / 255 = 498 pixels to the lower half and 502 to the upper.
    const int countA = int(qint64(count) * (splitEntry - first) / (last - first));
    const int countB = count - countA;
    partitionByMedian(pixels, 0, count, component, countA);
    pal->treeSplitElt[node] = uchar(component);
    // The split value is the first upper pixel's component; pixels below it belong to the lower
    // child.
    pal->treeSplit[node] = countA < count ? pixels[size_t(countA) * 4 + size_t(component)] : 0;
    splitPalette(pal, pixels, countA, first, splitEntry, splitEntry - distance, distance / 2,
                 node * 2);
    splitPalette(pal, pixels + size_t(countA) * 4, countB, splitEntry, last, splitEntry + distance,
                 distance / 2, node * 2 + 1);
}

// A tree search by Manhattan distance. A node number above 255 is a leaf for entry node - 256. The
// far side of a split is searched only while the best difference so far exceeds the distance to
// the split value along that channel. Entry 0 is never returned.
void closest(const GifPalette& pal, int r, int g, int b, int* bestIndex, int* bestDiff, int node) {
    if (node > 255) {
        const int index = node - 256;
        if (index == 0) {
            return;
        }
        const int diff =
            std::abs(r - pal.r[index]) + std::abs(g - pal.g[index]) + std::abs(b - pal.b[index]);
        if (diff < *bestDiff) {
            *bestIndex = index;
            *bestDiff = diff;
        }
        return;
    }
    const int comps[3] = {r, g, b};
    const int splitComp = comps[pal.treeSplitElt[node]];
    const int splitPos = pal.treeSplit[node];
    if (splitPos > splitComp) {
        closest(pal, r, g, b, bestIndex, bestDiff, node * 2);
        if (*bestDiff > splitPos - splitComp) {
            closest(pal, r, g, b, bestIndex, bestDiff, node * 2 + 1);
        }
    } else {
        closest(pal, r, g, b, bestIndex, bestDiff, node * 2 + 1);
        if (*bestDiff > splitComp - splitPos) {
            closest(pal, r, g, b, bestIndex, bestDiff, node * 2);
        }
    }
}

// Nearest-colour answers remembered per colour: frames repeat few colours
// many times. Same answers as the tree, only faster.
class NearestCache {
public:
    explicit NearestCache(const GifPalette& pal) : pal_(pal) {
        // No 24-bit colour key equals 0xFFFFFFFF, so an untouched slot never matches.
        std::fill(std::begin(keys_), std::end(keys_), 0xFFFFFFFFu);
    }
    int lookup(int r, int g, int b) {
        const quint32 key = quint32(r) << 16 | quint32(g) << 8 | quint32(b);
        // The top 14 bits of the product pick one of 16384 slots. A colliding colour simply
        // overwrites the slot and is looked up again later.
        const quint32 slot = (key * 2654435761u) >> (32 - kBits);
        if (keys_[slot] != key) {
            keys_[slot] = key;
            values_[slot] = uchar(pal_.nearest(r, g, b));
        }
        return values_[slot];
    }

private:
    static constexpr int kBits = 14;
    const GifPalette& pal_;
    quint32 keys_[1 << kBits];
    uchar values_[1 << kBits] = {};
};

// Codes are packed least significant bit first.
class BitPacker {
public:
    // Between calls fewer than 8 bits wait in the buffer, so a 12-bit code always fits in the
    // 64-bit buffer.
    explicit BitPacker(std::vector<uchar>* out) : out_(out) {}
    void put(quint32 code, int bits) {
        buffer_ |= quint64(code) << count_;
        count_ += bits;
        while (count_ >= 8) {
            out_->push_back(uchar(buffer_ & 0xFF));
            buffer_ >>= 8;
            count_ -= 8;
        }
    }
    // The last partial byte is written with its unused high bits zero.
    void flush() {
        if (count_ > 0) {
            out_->push_back(uchar(buffer_ & 0xFF));
            buffer_ = 0;
            count_ = 0;
        }
    }

private:
    std::vector<uchar>* out_;
    quint64 buffer_ = 0;
    int count_ = 0;
};

}  // namespace

void GifPalette::build(uchar* pixels, int count) {
    if (count > 0) {
        // With no pixels the split is skipped and only the fixed entries below are set.
        splitPalette(this, pixels, count, 1, 256, 128, 64, 1);
    }
    // Entry 1 settles one level above the others: node 128's leaves are
    // entries 0 and 1.
    treeSplitElt[128] = 0;
    treeSplit[128] = 0;
    r[0] = g[0] = b[0] = 0;
}

int GifPalette::nearest(int red, int green, int blue) const {
    int best = 1;
    // The starting difference is above the largest possible Manhattan distance (765). If no leaf
    // is visited, entry 1 is the answer.
    int bestDiff = 1000000;
    closest(*this, red, green, blue, &best, &bestDiff, 1);
    return best;
}

// Reads every stride-th byte as a colour index and writes the LZW image data: the minimum code
// size 8, the codes in sub-blocks, then a zero block. Clear is 256, end is 257, and new strings
// take codes from 258. Codes start 9 bits wide and grow up to 12 bits.
void gifLzwEncode(const uchar* indices, size_t count, size_t stride, std::vector<uchar>* out) {
    constexpr int kClear = 256;
    constexpr int kEnd = 257;
    // The child table: for every code, the code that extends it by each
    // index. Only the entries set since the last clear are reset.
    std::vector<quint16> table(size_t(4096) * 256, 0);
    std::vector<quint32> assigned;
    assigned.reserve(4096);
    std::vector<uchar> bytes;
    bytes.reserve(count / 2 + 64);
    BitPacker bits(&bytes);
    int codeSize = 9;
    int maxCode = kEnd;
    bits.put(kClear, codeSize);
    int current = -1;
    for (size_t i = 0; i < count; ++i) {
        const int index = indices[i * stride];
        if (current < 0) {
            current = index;
            continue;
        }
        const quint32 slot = quint32(current) * 256 + quint32(index);
        if (table[slot]) {
            current = table[slot];
            continue;
        }
        // The string cannot grow, so its code is written and the string plus this index becomes
        // the next code.
        bits.put(quint32(current), codeSize);
        table[slot] = quint16(++maxCode);
        assigned.push_back(slot);
        // Once codes reach the current width's limit, the width grows. For example, maxCode 512
        // moves from 9 to 10 bits.
        if (maxCode >= (1 << codeSize)) {
            ++codeSize;
        }
        // At 4095 the code space is full. A clear is sent, and the decoder restarts at 9 bits as
        // the encoder does here.
        if (maxCode == 4095) {
            bits.put(kClear, codeSize);
            for (quint32 s : assigned) {
                table[s] = 0;
            }
            assigned.clear();
            codeSize = 9;
            maxCode = kEnd;
        }
        current = index;
    }
    if (current >= 0) {
        bits.put(quint32(current), codeSize);
    }
    // After this clear the decoder reads 9-bit codes, which is why the end code is written with 9
    // bits.
    bits.put(kClear, codeSize);
    bits.put(kEnd, 9);
    bits.flush();
    out->push_back(8);
    // Data is cut into blocks of at most 255 bytes, each preceded by its length. For example, 600
    // bytes give blocks of 255, 255 and 90.
    for (size_t at = 0; at < bytes.size(); at += 255) {
        const size_t n = std::min<size_t>(255, bytes.size() - at);
        out->push_back(uchar(n));
        out->insert(out->end(), bytes.begin() + ptrdiff_t(at), bytes.begin() + ptrdiff_t(at + n));
    }
    out->push_back(0);
}

GifWriter::GifWriter(Mode mode) : mode_(mode) {}

GifWriter::~GifWriter() {
    abandon();
}

// The delay is in hundredths of a second, rounded. For example, 24 frames per second give 100 / 24
// = 4.17, so 4; rates below 1 count as 1, giving 100.
int GifWriter::delayFor(int frameRate) {
    if (frameRate < 1) {
        frameRate = 1;
    }
    return int(100.0 / frameRate + 0.5);
}

// Repeats partial writes until all bytes are out. The first failure sticks: every later put
// returns false until begin() resets it.
bool GifWriter::put(const void* data, qint64 size) {
    if (failed_ || !device_) {
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    qint64 done = 0;
    while (done < size) {
        const qint64 n = device_->write(bytes + done, size - done);
        if (n <= 0) {
            failed_ = true;
            error_ = device_->errorString();
            qWarning().noquote() << "gif: write failed:" << error_;
            return false;
        }
        done += n;
    }
    return true;
}

// The QSaveFile writes to a temporary file that reaches `path` only when end() commits it.
// abandon() first discards any unfinished earlier file.
bool GifWriter::begin(const QString& path, int width, int height, int delay) {
    abandon();
    auto file = std::make_unique<QSaveFile>(path);
    if (!file->open(QIODevice::WriteOnly)) {
        error_ = file->errorString();
        qWarning().noquote() << "gif: cannot create" << path << error_;
        return false;
    }
    file_ = std::move(file);
    return begin(file_.get(), width, height, delay);
}

bool GifWriter::begin(QIODevice* device, int width, int height, int delay) {
    // Width and height must fit the format's 16-bit fields.
    if (!device || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) {
        error_ = QStringLiteral("invalid GIF size");
        file_.reset();
        return false;
    }
    device_ = device;
    failed_ = false;
    firstFrame_ = true;
    width_ = width;
    height_ = height;
    // previous_ holds, per pixel, the colour the last frame shows plus the palette index to encode
    // in byte 3. It starts all zero.
    previous_.assign(size_t(width) * size_t(height) * 4, 0);
    const uchar screen[] = {'G',
                            'I',
                            'F',
                            '8',
                            '9',
                            'a',
                            uchar(width & 0xFF),
                            uchar(width >> 8),
                            uchar(height & 0xFF),
                            uchar(height >> 8),
                            0xF0,
                            0,
                            0,
                            0,
                            0,
                            0,
                            0,
                            0,
                            0};
    put(screen, sizeof(screen));
    // The looping block is written only for a nonzero delay.
    if (delay != 0) {
        const uchar loop[] = {0x21, 0xFF, 0x0B, 'N', 'E',  'T',  'S',  'C',  'A', 'P',
                              'E',  '2',  '.',  '0', 0x03, 0x01, 0x00, 0x00, 0x00};
        put(loop, sizeof(loop));
    }
    return !failed_;
}

bool GifWriter::writeFrame(const uchar* frame, int width, int height, int delay) {
    // A frame must be 4-byte pixels of exactly the size given to begin().
    if (!device_ || failed_ || !frame || width != width_ || height != height_) {
        return false;
    }
    const size_t pixels = size_t(width) * size_t(height);
    // Transparent mode disposes of every frame before the next, so every
    // frame is complete: its palette comes from all its pixels and no pixel
    // keeps an index of the previous frame's palette.
    const bool reference = !firstFrame_ && mode_ == Mode::Opaque;
    firstFrame_ = false;

    scratch_.resize(pixels * 4);
    int count = 0;
    // In opaque mode after the first frame, only pixels that differ from what the previous frame
    // shows feed the palette. Unchanged pixels are later written as index 0, which the control
    // byte 0x05 marks as transparent, with no disposal, so the previous frame shows through.
    if (reference) {
        for (size_t i = 0; i < pixels; ++i) {
            const uchar* p = frame + i * 4;
            const uchar* q = previous_.data() + i * 4;
            if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) {
                std::memcpy(scratch_.data() + size_t(count) * 4, p, 4);
                ++count;
            }
        }
    } else {
        std::memcpy(scratch_.data(), frame, pixels * 4);
        count = int(pixels);
        if (mode_ == Mode::Transparent) {
            // Opaque black is looked up as (1, 1, 1) below; the palette gets
            // it the same way, so it has a visible entry of its own and does
            // not fall into the transparent black of empty pixels.
            uchar* p = scratch_.data();
            for (size_t i = 0; i < pixels; ++i, p += 4) {
                if (p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] > 120) {
                    p[0] = p[1] = p[2] = 1;
                }
            }
        }
    }
    auto palette = std::make_unique<GifPalette>();
    palette->build(scratch_.data(), count);
    auto cache = std::make_unique<NearestCache>(*palette);

    // previous_ is rewritten in place. Changed pixels take their quantised colour and index, while
    // unchanged pixels keep their colour and get index 0.
    uchar* out = previous_.data();
    for (size_t i = 0; i < pixels; ++i, out += 4) {
        const uchar* p = frame + i * 4;
        if (reference && p[0] == out[0] && p[1] == out[1] && p[2] == out[2]) {
            out[3] = 0;
            continue;
        }
        int r = p[0];
        int g = p[1];
        int b = p[2];
        if (mode_ == Mode::Transparent && r == 0 && g == 0 && b == 0 && p[3] > 120) {
            r = g = b = 1;
        }
        const int k = cache->lookup(r, g, b);
        out[0] = palette->r[k];
        out[1] = palette->g[k];
        out[2] = palette->b[k];
        // In transparent mode a pixel whose palette colour is pure black gets index 0. The control
        // byte 0x09 marks index 0 transparent and clears each frame before the next.
        const bool black = out[0] == 0 && out[1] == 0 && out[2] == 0;
        out[3] = uchar(mode_ == Mode::Transparent && black ? 0 : k);
    }

    const uchar control[] = {0x21,
                             0xF9,
                             0x04,
                             uchar(mode_ == Mode::Opaque ? 0x05 : 0x09),
                             uchar(delay & 0xFF),
                             uchar((delay >> 8) & 0xFF),
                             0,
                             0,
                             0x2C,
                             0,
                             0,
                             0,
                             0,
                             uchar(width & 0xFF),
                             uchar(width >> 8),
                             uchar(height & 0xFF),
                             uchar(height >> 8),
                             0x87};
    encoded_.assign(std::begin(control), std::end(control));
    // Entry 0 of the local table is written as black. Entries 1 to 255 follow from the palette.
    encoded_.push_back(0);
    encoded_.push_back(0);
    encoded_.push_back(0);
    for (int k = 1; k < 256; ++k) {
        encoded_.push_back(palette->r[k]);
        encoded_.push_back(palette->g[k]);
        encoded_.push_back(palette->b[k]);
    }
    // Byte 3 of each pixel in previous_ is its index, hence the offset of 3 and the stride of 4.
    gifLzwEncode(previous_.data() + 3, pixels, 4, &encoded_);
    return put(encoded_.data(), qint64(encoded_.size()));
}

bool GifWriter::end() {
    if (!device_) {
        return false;
    }
    const uchar trailer = 0x3B;
    // The trailer is put even after a failed write; put then just returns false.
    put(&trailer, 1);
    bool ok = !failed_;
    if (file_) {
        // The temporary file replaces the target only when every write succeeded. Otherwise it is
        // discarded and the target stays as it was.
        if (ok && !file_->commit()) {
            ok = false;
            error_ = file_->errorString();
            qWarning().noquote() << "gif: cannot finish the file:" << error_;
        }
        if (!ok) {
            file_->cancelWriting();
        }
        file_.reset();
    }
    // A device passed in by the caller is only forgotten, never closed.
    device_ = nullptr;
    previous_.clear();
    previous_.shrink_to_fit();
    return ok;
}

// Also called by the destructor and by begin(), so a file that end() never finished is discarded.
void GifWriter::abandon() {
    if (file_) {
        file_->cancelWriting();
        file_.reset();
    }
    device_ = nullptr;
}
