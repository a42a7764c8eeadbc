#include "engine/history/layer_data_prefetch.h"

#include <QDebug>
#include <QThread>
#include <algorithm>

#include "engine/history/layer_data_file.h"

namespace {

constexpr int kDefaultAhead = 4;
// Blocks given back and not yet reused; the workers take them as they start
// a layer, so more would only hold memory. A large layer is read in two
// bands or more, and each band wants a buffer of its own.
constexpr size_t kMaxSpares = 4;
// The given-back blocks a worker takes as it starts a layer: one for each
// band of a layer up to 5000 rows high.
constexpr size_t kSparesPerLayer = 2;

// Whether a stored block lies inside the layer and holds exactly its pixels.
bool blockFits(const LayerDataBlock& block, int layerWidth, int layerHeight) {
    if (block.x < 0 || block.y < 0 || block.width <= 0 || block.height <= 0) {
        return false;
    }
    if (qint64(block.x) + block.width > layerWidth ||
        qint64(block.y) + block.height > layerHeight) {
        return false;
    }
    return qint64(block.rawSize) == qint64(block.width) * block.height * 4;
}

}  // namespace

bool blocksCoverLayer(const DecodedLayerData& layer, int width, int height) {
    if (width <= 0 || height <= 0) {
        return false;
    }
    std::vector<bool> rows(size_t(height), false);
    for (const std::unique_ptr<LayerDataBlock>& block : layer.blocks) {
        if (!block || block->x != 0 || block->width != width || block->y < 0 ||
            qint64(block->y) + block->height > height) {
            continue;
        }
        std::fill(rows.begin() + block->y, rows.begin() + block->y + block->height, true);
    }
    return std::find(rows.begin(), rows.end(), false) == rows.end();
}

DecodedLayerData decodeLayerDataFile(const QString& path, int width, int height) {
    LayerDataFile file;
    return decodeLayerDataFile(file, path, width, height);
}

DecodedLayerData decodeLayerDataFile(LayerDataFile& file, const QString& path, int width,
                                     int height) {
    DecodedLayerData out;
    if (path.isEmpty()) {
        return out;
    }
    out.header = file.open(path);
    if (!out.header) {
        return out;
    }
    out.tagged = out.header->tag == QLatin1String(LayerDataHeader::tagText()) && file.isOpen();
    out.sizeMatches = out.header->width == width && out.header->height == height;
    if (out.tagged && out.sizeMatches) {
        while (std::unique_ptr<LayerDataBlock> block = file.readBlock()) {
            if (block->rawSize == 0) {
                break;
            }
            if (!blockFits(*block, width, height)) {
                qWarning() << "layer data block outside its layer:" << path;
                break;
            }
            out.blocks.push_back(std::move(block));
        }
    }
    file.close();
    return out;
}

LayerDataPrefetch::LayerDataPrefetch(QVector<Request> requests, int ahead)
    : requests_(std::move(requests)) {
    const int n = requests_.size();
    results_.resize(size_t(n));
    done_.assign(size_t(n), false);
    const int threads = std::max(1, QThread::idealThreadCount());
    // Decoding a layer takes less than making and filling its texture, so a
    // few workers keep the GUI thread fed; more would only hold more layers'
    // pixels in memory at once (a 4000 × 4000 layer is 64 MB).
    ahead_ = std::max(1, ahead > 0 ? ahead : std::min(threads, kDefaultAhead));
    const int workers = std::min({threads, ahead_, n});
    for (int i = 0; i < workers; ++i) {
        workers_.emplace_back([this] { work(); });
    }
}

LayerDataPrefetch::~LayerDataPrefetch() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : workers_) {
        t.join();
    }
}

void LayerDataPrefetch::work() {
    // One reader per worker: its buffers pass from one layer to the next.
    LayerDataFile file;
    for (;;) {
        int index = -1;
        std::vector<std::unique_ptr<LayerDataBlock>> spares;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] {
                return stopping_ || next_ >= requests_.size() || outstanding_ < ahead_;
            });
            if (stopping_ || next_ >= requests_.size()) {
                return;
            }
            index = next_++;
            ++outstanding_;
            while (!spares_.empty() && spares.size() < kSparesPerLayer) {
                spares.push_back(std::move(spares_.back()));
                spares_.pop_back();
            }
        }
        for (std::unique_ptr<LayerDataBlock>& spare : spares) {
            file.recycle(std::move(spare));
        }
        const Request& r = requests_.at(index);
        auto decoded = std::make_unique<DecodedLayerData>(
            decodeLayerDataFile(file, r.path, r.width, r.height));
        {
            std::lock_guard<std::mutex> lock(mutex_);
            results_[size_t(index)] = std::move(decoded);
            done_[size_t(index)] = true;
        }
        changed_.notify_all();
    }
}

DecodedLayerData LayerDataPrefetch::take(int index) {
    if (index < 0 || index >= requests_.size()) {
        return DecodedLayerData();
    }
    if (index != nextTake_) {
        // Not the order the workers read in: read it here, apart from them.
        const Request& r = requests_.at(index);
        return decodeLayerDataFile(r.path, r.width, r.height);
    }
    std::unique_ptr<DecodedLayerData> result;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The workers start the requests in order and the lowest one not
        // taken is always among those started or next to start.
        changed_.wait(lock, [&] { return done_[size_t(index)]; });
        result = std::move(results_[size_t(index)]);
        ++nextTake_;
        --outstanding_;
    }
    changed_.notify_all();
    return result ? std::move(*result) : DecodedLayerData();
}

void LayerDataPrefetch::giveBack(std::unique_ptr<LayerDataBlock> block) {
    if (!block || !block->pixels) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (spares_.size() < kMaxSpares && !stopping_ && next_ < requests_.size()) {
        spares_.push_back(std::move(block));
    }
}
