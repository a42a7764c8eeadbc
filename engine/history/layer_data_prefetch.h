#pragma once

#include <QString>
#include <QVector>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/history/layer_data_block.h"
#include "engine/history/layer_data_header.h"

// What one layer-data file holds for a layer of a given size, read and
// decompressed off the GUI thread: the header, and the blocks in file order
// up to the end, the first empty block, or the first damaged one or one
// outside the layer (the reading stops there, as it always did). Each block
// keeps the buffer LZ4 decompressed into; that buffer is what is uploaded.
struct DecodedLayerData {
    std::unique_ptr<LayerDataHeader> header;  // null: nothing readable at the path
    // The header carries the program's tag and the file could be read on.
    bool tagged = false;
    // The header's width and height are the layer's, so the blocks apply.
    bool sizeMatches = false;
    std::vector<std::unique_ptr<LayerDataBlock>> blocks;
};

class LayerDataFile;

// Whether the blocks together write every pixel of a width × height layer
// (bands of whole rows that leave no row out), so its texture needs no
// clearing before they are uploaded.
bool blocksCoverLayer(const DecodedLayerData& layer, int width, int height);

// Reads the file at `path` (empty: nothing) for a layer of width × height.
DecodedLayerData decodeLayerDataFile(const QString& path, int width, int height);
// The same through `file`, whose buffers (the packed bytes' and a recycled
// block's) serve this file too.
DecodedLayerData decodeLayerDataFile(LayerDataFile& file, const QString& path, int width,
                                     int height);

// Reads the files of many layers in parallel, a few ahead of the one taken:
// the caller creates and uploads layer i on the GUI thread while worker
// threads decode the next ones. Bounded, so no more than a few layers'
// pixels wait in memory at once.
class LayerDataPrefetch {
public:
    struct Request {
        QString path;
        int width = 0;
        int height = 0;
    };

    // `ahead` layers at most are decoded and not yet taken (0: four, or the
    // number of processor threads when fewer).
    explicit LayerDataPrefetch(QVector<Request> requests, int ahead = 0);
    ~LayerDataPrefetch();
    LayerDataPrefetch(const LayerDataPrefetch&) = delete;
    LayerDataPrefetch& operator=(const LayerDataPrefetch&) = delete;

    int size() const { return requests_.size(); }
    // Waits for layer `index` and hands it over. Taken in order (0, 1, 2 …)
    // each comes from the workers; an index out of that order is read on the
    // calling thread instead.
    DecodedLayerData take(int index);
    // A block the caller has uploaded: the workers decompress a later layer
    // into its buffer instead of fresh memory, whose first touch costs more
    // than the decompression. A few are kept; the rest are freed.
    void giveBack(std::unique_ptr<LayerDataBlock> block);

private:
    void work();

    QVector<Request> requests_;
    std::vector<std::unique_ptr<DecodedLayerData>> results_;
    std::vector<std::unique_ptr<LayerDataBlock>> spares_;
    std::vector<bool> done_;
    int next_ = 0;         // the next request a worker starts
    int nextTake_ = 0;     // the next request taken in order
    int outstanding_ = 0;  // decoded or in work, not yet taken
    int ahead_ = 1;
    bool stopping_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::thread> workers_;
};
