#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

class DraftData;
class LayerCompositor;
class PaintSurface;
class QIODevice;
class QImage;

// One layer record of a PSD document as the writer takes it: the properties
// of a work's layer (or of the background) and a way to read its pixels.
struct PsdLayerSource {
    QString name;
    int opacity = 255;  // 0 ... 255
    bool visible = true;
    bool lockAlpha = false;
    bool clipped = false;  // clipped into the layer below
    QByteArray blendKey = "norm";
    // Fills the buffer with width x height RGBA pixels (not premultiplied),
    // rows from the bottom of the image upward. False when the pixels cannot
    // be read.
    std::function<bool(uchar* rgba)> readPixels;
};

namespace psd {

// The largest side and layer count a version-1 document can hold.
constexpr int kMaxSide = 30000;
constexpr int kMaxLayers = 32767;

// The four-character key of the blend mode numbered as LayerInfo.BlendMode;
// "norm" for any other number.
QByteArray blendKey(int mode);
// The layer name in the 8-bit name field: the UTF-8 bytes, cut on a
// character boundary so that they fit the field's 255 bytes.
QByteArray pascalName(const QString& name);

// Writes a whole document of width x height to `device` (open for writing,
// positioned at its start, seekable): the layers bottom first, then the
// composite `merged` (ARGB, width x height). False with a message in `error`
// when the device refuses a write or seek, when the document would exceed
// what the format can hold, or when a layer's pixels cannot be read.
bool writeDocument(QIODevice* device, int width, int height,
                   const std::vector<PsdLayerSource>& layers, const QImage& merged, QString* error);

// Writes the document to `path` through a temporary file that replaces the
// target only when everything was written: a failed export leaves no file
// behind and keeps what was at the path before.
bool writeFile(const QString& path, int width, int height,
               const std::vector<PsdLayerSource>& layers, const QImage& merged, QString* error);

}  // namespace psd

// The work as a layered PSD document: a visible background becomes the
// bottom layer "背景", then every member's layers in ascending member key,
// each covering the composite's rectangle centred in the canvas; `merged`
// is the composite. The canvas's OpenGL context must be current: each layer
// is read back through `scratch`. False (with `error` set when given) on
// every failure; the file is then not written.
bool writePsd(const QString& path, DraftData* draft, LayerCompositor* compositor,
              const QImage* merged, PaintSurface* scratch, QString* error = nullptr);
