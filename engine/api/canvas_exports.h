#pragma once

#include "engine/canvas/widget/export_backend.h"

// The exporters as the canvas reaches them: the PSD writer, the GIF encoder
// and the video helper over the adapter library, each wired to the canvas
// through an ImageProvider.
class CanvasExports : public CanvasExportBackend {
public:
    bool writePsd(const QString& path, DraftData* draft, LayerCompositor* compositor,
                  const QImage* merged, PaintSurface* scratch, QString* error) override;
    std::unique_ptr<CanvasExportJob> startGif(CoreFunctionWidget* canvas, const QString& path,
                                              QSize size, bool transparent, int frameRate,
                                              int frames) override;
    std::unique_ptr<CanvasExportJob> startVideo(CoreFunctionWidget* canvas, const QString& path,
                                                QSize size, int frameRate, int frames,
                                                bool publish) override;
};

// Installs the exporters for every canvas (once; the engine runtime does it
// when it starts).
void installCanvasExports();
