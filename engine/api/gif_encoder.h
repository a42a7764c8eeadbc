#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

class QIODevice;
class QSaveFile;

// The palette of one GIF frame: 255 colours picked by splitting the frame's
// pixels at the median of their widest component, with a k-d tree over them
// for nearest-colour look-ups. Entry 0 is black and stands for transparency;
// it is never chosen as a nearest colour. Inner nodes are 1 ... 255 (children
// 2n and 2n + 1); node 256 + k is the leaf of entry k.
struct GifPalette {
    int bitDepth = 8;
    uchar r[256] = {};
    uchar g[256] = {};
    uchar b[256] = {};
    uchar treeSplitElt[256] = {};
    uchar treeSplit[256] = {};

    // Builds the palette from `count` RGBA pixels (reordered in place).
    void build(uchar* pixels, int count);
    // The nearest entry (1 ... 255) by the sum of component differences.
    int nearest(int red, int green, int blue) const;
};

// The LZW image data of one frame of 8-bit indices (minimum code size 8),
// in sub-blocks, with its terminator. Appends to `out`.
void gifLzwEncode(const uchar* indices, size_t count, size_t stride, std::vector<uchar>* out);

// Writes an animated GIF89a frame by frame. Opaque mode: a pixel that did
// not change since the previous frame becomes transparent, so the previous
// frame shows through. Transparent mode (background hidden): every frame
// replaces the previous one whole, and palette black is transparent.
class GifWriter {
public:
    enum class Mode { Opaque, Transparent };

    explicit GifWriter(Mode mode);
    ~GifWriter();

    // Opens `path` (through a temporary file that becomes the file only when
    // end() succeeds) and writes the header and, for a delay other than 0,
    // the looping block. False when it cannot be opened.
    bool begin(const QString& path, int width, int height, int delay);
    // The same onto an open device the caller keeps (a seam for tests).
    bool begin(QIODevice* device, int width, int height, int delay);
    // One frame of width x height RGBA pixels, top row first.
    bool writeFrame(const uchar* frame, int width, int height, int delay);
    // Writes the trailer and closes the file; false when nothing is open or
    // any write failed (the file is then removed).
    bool end();
    // Closes without a file.
    void abandon();

    bool failed() const { return failed_; }
    QString errorString() const { return error_; }

    // The frame delay in hundredths of a second for a frame rate.
    static int delayFor(int frameRate);

private:
    bool put(const void* data, qint64 size);

    Mode mode_;
    std::unique_ptr<QSaveFile> file_;
    QIODevice* device_ = nullptr;
    std::vector<uchar> previous_;  // R, G, B and the index written, per pixel
    std::vector<uchar> scratch_;
    std::vector<uchar> encoded_;
    bool firstFrame_ = true;
    bool failed_ = false;
    QString error_;
    int width_ = 0;
    int height_ = 0;
};
