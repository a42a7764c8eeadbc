#pragma once

#include <QSize>
#include <QString>
#include <memory>

class CoreFunctionWidget;
class DraftData;
class LayerCompositor;
class PaintSurface;
class QImage;

// One running GIF or video export: its frame provider and encoder.
// Destroying it cancels an encoding still running and waits for its thread,
// so a canvas that closes mid-export never waits on a frame it will not
// render, and no encoder outlives the canvas.
class CanvasExportJob {
public:
    virtual ~CanvasExportJob() = default;
    // The frames the provider serves.
    virtual int frameCount() const = 0;
};

// The exporters live above the canvas (in the engine interface); the canvas
// reaches them through this interface, installed once at start-up.
class CanvasExportBackend {
public:
    virtual ~CanvasExportBackend() = default;
    // The layered PSD document; the canvas's context is current.
    virtual bool writePsd(const QString& path, DraftData* draft, LayerCompositor* compositor,
                          const QImage* merged, PaintSurface* scratch, QString* error) = 0;
    // Both starts wire, with queued connections, the canvas's
    // notifyImageReady to the provider, the provider's frame requests to
    // CoreFunctionWidget::onExportFrameRequested and the provider's
    // finishAll to onGifExportFinished or onVideoExportFinished, then start
    // the encoder. `frames`: the animation's frame count.
    virtual std::unique_ptr<CanvasExportJob> startGif(CoreFunctionWidget* canvas,
                                                      const QString& path, QSize size,
                                                      bool transparent, int frameRate,
                                                      int frames) = 0;
    virtual std::unique_ptr<CanvasExportJob> startVideo(CoreFunctionWidget* canvas,
                                                        const QString& path, QSize size,
                                                        int frameRate, int frames,
                                                        bool publish) = 0;
};
