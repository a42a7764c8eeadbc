#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

#include "engine/history/layer_data_block.h"
#include "engine/history/layer_data_header.h"

class QFile;
class ReplaceFile;

// Creates, writes, opens and reads one layer-data file: the pixels of one
// layer's modified rectangle, as a LayerDataHeader followed by LZ4-compressed
// bands (LayerDataBlock).
//
// Writing goes to a temporary file that close() renames over the path, so a
// save cut short keeps the layer's previous file. Reading checks every block
// before it is used and stops for good at the first one that is damaged.
// One file at a time, on one thread.
class LayerDataFile {
public:
    LayerDataFile();
    ~LayerDataFile();
    LayerDataFile(const LayerDataFile&) = delete;
    LayerDataFile& operator=(const LayerDataFile&) = delete;

    bool isOpen() const;

    // The file of a layer in a data folder's "layers" folder; empty when
    // `layerId` (it comes from records) is not a safe id.
    static QString pathFor(const QString& layersFolder, const QString& layerId);

    // Starts a new file at `path` (its folder is created when missing) with the
    // header's version, width, height and flag; the tag written is always the
    // program's. On failure the object stays closed and block writes do nothing.
    void create(const QString& path, const LayerDataHeader& header);
    // Compresses `rawSize` bytes of pixels (the caller keeps them) as one
    // block at (x, y) of width × height pixels. Does nothing when not open; a
    // block whose size does not match width × height × 4 spoils the file, so
    // close() keeps the old one.
    void writeBlock(const char* pixels, qint32 rawSize, qint32 x, qint32 y, qint32 width,
                    qint32 height);

    // The header of the file at `path`; null when nothing readable is there
    // or it is a folder. A file without the tag (or too short for a header)
    // gives a header holding what was read as tag and zero fields, and the
    // object stays closed.
    std::unique_ptr<LayerDataHeader> open(const QString& path);
    // The next block, or null at the end of the file and from the first
    // damaged block on: sizes and coordinates must be positive, the band must
    // lie inside the header's width and height, the raw size must be
    // width × height × 4, the packed bytes must be in the file, and they must
    // decompress to exactly the raw size.
    std::unique_ptr<LayerDataBlock> readBlock();
    // Hands a block the caller is done with back for its buffer: the next
    // block that fits reuses it, in this file or the next one opened with
    // this object, instead of a new allocation (fresh memory costs more to
    // fill than LZ4 takes to decompress into it).
    void recycle(std::unique_ptr<LayerDataBlock> block);

    // Ends reading or writing; harmless when closed. After writing, true when
    // every block was written and the file now stands at the path.
    bool close();
    // Ends writing without keeping what was written: the path keeps its old file.
    void discard();

private:
    // Keeps the block's buffer (its pixels become null).
    void keepBuffer(LayerDataBlock& block);

    std::unique_ptr<QFile> reader_;
    std::unique_ptr<ReplaceFile> writer_;
    QByteArray buffer_;  // compressed bytes of the block being written or read
    // Buffers of blocks handed back, a few (a layer of many bands reuses
    // one for each band).
    struct Spare {
        std::unique_ptr<char[]> pixels;
        qint64 capacity = 0;
    };
    std::vector<Spare> spares_;
    qint32 width_ = 0;
    qint32 height_ = 0;
    bool failed_ = false;
};
