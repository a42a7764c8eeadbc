#pragma once

#include <QSize>
#include <QString>
#include <memory>

class ImageProvider;
class QRunnable;
class QSemaphore;

// Encodes an animation as a GIF on Qt's global thread pool, pulling every
// frame through its provider, and reports through the provider's
// finishAll(success). Owns the provider. Destroying the helper cancels a
// running encoding and waits for its task, so it never outlives the helper.
class GifHelper {
public:
    GifHelper(ImageProvider* provider, int frameRate);
    ~GifHelper();
    GifHelper(const GifHelper&) = delete;
    GifHelper& operator=(const GifHelper&) = delete;

    ImageProvider* provider() const { return provider_.get(); }
    int frameRate() const { return frameRate_; }
    // Starts the task and returns at once. `transparent`: the work's
    // background is hidden.
    void genGif(const QString& path, QSize size, bool transparent);
    // Ends a running encoding (it reports failure) and waits for its task.
    void cancelAndWait();

private:
    std::unique_ptr<ImageProvider> provider_;
    int frameRate_;
    std::unique_ptr<QRunnable> task_;
    std::unique_ptr<QSemaphore> done_;
};
