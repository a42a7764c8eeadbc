// Scaled pictures and read-backs through a scratch surface. Whatever leaves
// here for an image, a thumbnail or an export is straight colour or an image
// tagged premultiplied, so semi-transparent pixels keep their colour; rows are
// moved a scan line at a time.
#include <QOpenGLContext>
#include <cstring>

#include "engine/render/paint_surface.h"
#include "engine/render/render_texture.h"
#include "engine/render/render_view.h"

namespace {

// Premultiplied RGBA rows in GL order as an image (top row first) tagged
// premultiplied; the pixels are copied.
QImage imageFromGlRows(const uchar* rows, int w, int h) {
    // Image row y is copied from GL row h-1-y, because GL rows run bottom-up: with h = 3, image
    // row 0 takes GL row 2. A null image, as Qt gives when it cannot allocate, is returned
    // unfilled.
    QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) {
        return image;
    }
    const size_t line = size_t(w) * 4;
    for (int y = 0; y < h; ++y) {
        std::memcpy(image.scanLine(y), rows + size_t(h - 1 - y) * line, line);
    }
    return image;
}

// Premultiplied RGBA rows (GL order) to straight RGBA in place.
void unpremultiplyRows(uchar* rows, int w, int h) {
    // The QImage wraps the caller's buffer without copying it. The converted copy is written back
    // row by row in the same order, so the rows stay in GL order.
    QImage view(rows, w, h, w * 4, QImage::Format_RGBA8888_Premultiplied);
    const QImage straight = view.convertToFormat(QImage::Format_RGBA8888);
    const size_t line = size_t(w) * 4;
    for (int y = 0; y < h; ++y) {
        std::memcpy(rows + size_t(y) * line, straight.constScanLine(y), line);
    }
}

}  // namespace

// Size for a picture of the whole texture, or of its dirty rectangle (1 × 1 when that is empty),
// shrunk to fit maxWidth × maxHeight with its aspect kept and never enlarged. Example: 4000 × 2000
// in 1000 × 1000 gives 1000 × 500. Without a texture the size is 0 × 0, which renderScaled
// refuses.
QSize PaintSurface::scaledSize(int maxWidth, int maxHeight, bool useDirty) const {
    QSize size;
    if (useDirty && texture_) {
        const IntRect* d = texture_->dirtyRect();
        size = d->isEmpty() ? QSize(1, 1) : QSize(d->width(), d->height());
    } else {
        size = texture_ ? QSize(texture_->width(), texture_->height()) : QSize(0, 0);
    }
    if (size.width() <= maxWidth && size.height() <= maxHeight) {
        return size;
    }
    return size.scaled(maxWidth, maxHeight, Qt::KeepAspectRatio);
}

// Renders the texture into a w × h renderbuffer and reads it back as premultiplied RGBA rows,
// bottom row first; the caller frees the result with delete[]. The pixel count is checked in 64
// bits and capped at 2^28, so the 4-byte-per-pixel buffer stays within 1 GiB.
uchar* PaintSurface::renderScaled(int w, int h, int mode) {
    if (!texture_ || w <= 0 || h <= 0 || qint64(w) * h > (qint64(1) << 28)) {
        return nullptr;
    }
    const GLuint fbo = texture_->framebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, fbo ? fbo : defaultFramebuffer());
    glBindRenderbuffer(GL_RENDERBUFFER, texture_->renderbuffer());
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              texture_->renderbuffer());
    uchar* pixels = nullptr;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        glViewport(0, 0, w, h);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // Mode 2 draws with the preview projection and quad. Mode 10 draws only the dirty
        // rectangle, scaled by w over its width. Any other mode draws the whole texture scaled by
        // w over the texture width: a 2000-wide texture read at 500 gives 0.25.
        if (mode == 2) {
            QMatrix4x4 preview = view_->previewProjection();
            blitTexture(1, true, 2, &preview, view_->previewQuad(), false, view_->quadTexCoords(),
                        0, nullptr, false, 0, 1, true, 1, false, false, nullptr);
        } else if (mode == 10) {
            const IntRect* d = texture_->dirtyRect();
            const QRect rect(QPoint(d->left, d->top), QPoint(d->right, d->bottom));
            const float* tex =
                view_->rectTexCoords(rect, float(texture_->width()), float(texture_->height()));
            // An empty dirty rectangle keeps the scale at 1 instead of dividing by zero.
            const float scal = d->width() > 0 ? float(w) / float(d->width()) : 1.0f;
            blitTexture(1, true, 2, &view_->projectionMatrix(), view_->geometryArray2(), false, tex,
                        0, nullptr, false, 0, 1, true, scal, false, false, nullptr);
        } else {
            blitTexture(1, true, 2, &view_->projectionMatrix(), view_->geometryArray2(), false,
                        view_->geometryArray4(), 0, nullptr, false, 0, 1, true,
                        float(w) / float(texture_->width()), false, false, nullptr);
        }
        pixels = new uchar[size_t(w) * size_t(h) * 4];
        // A row of 4w bytes is always a multiple of 4, so alignment 4 adds no padding and the
        // buffer holds exactly w × h × 4 bytes.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        glViewport(0, 0, texture_->width(), texture_->height());
    }
    // Detaching and unbinding run whether or not the framebuffer was complete, and they leave the
    // default framebuffer bound.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer());
    return pixels;
}

// Same read-back as renderScaled, turned into straight-alpha ARGB32 pixels, one quint32 each as
// 0xAARRGGBB, top row first. The caller frees the array with delete[].
quint32* PaintSurface::readPixelsScaled(int w, int h, int mode) {
    uchar* rows = renderScaled(w, h, mode);
    if (!rows) {
        return nullptr;
    }
    const QImage straight = imageFromGlRows(rows, w, h).convertToFormat(QImage::Format_ARGB32);
    delete[] rows;
    if (straight.isNull()) {
        return nullptr;
    }
    auto* out = new quint32[size_t(w) * size_t(h)];
    // An ARGB32 scan line is exactly 4w bytes, so each row copies whole into out.
    for (int y = 0; y < h; ++y) {
        std::memcpy(out + size_t(y) * size_t(w), straight.constScanLine(y), size_t(w) * 4);
    }
    return out;
}

// Mode 10 limits the picture to the dirty rectangle when useDirty is set. The image stays
// premultiplied and is tagged so, and the caller owns the returned QImage.
QImage* PaintSurface::toImage(int maxWidth, int maxHeight, bool useDirty) {
    const QSize size = scaledSize(maxWidth, maxHeight, useDirty);
    uchar* rows = renderScaled(size.width(), size.height(), useDirty ? 10 : 1);
    if (!rows) {
        return nullptr;
    }
    QImage* image = new QImage(imageFromGlRows(rows, size.width(), size.height()));
    delete[] rows;
    if (image->isNull()) {
        delete image;
        return nullptr;
    }
    return image;
}

// Draws this surface's texture into the scratch surface and reads region from it into buffer,
// which must hold width × height × 4 bytes of the region. Rows come back bottom row first and are
// made straight alpha in place. Returns null with buffer untouched when an input is missing, the
// region is empty or the scratch target cannot be bound.
uchar* PaintSurface::readRegionVia(const IntRect* region, uchar* buffer, PaintSurface* scratch) {
    if (!texture_ || !region || !buffer || !scratch || !scratch->texture_ || region->isEmpty()) {
        return nullptr;
    }
    if (!scratch->bindOwnTarget()) {
        return nullptr;
    }
    glViewport(0, 0, scratch->width(), scratch->height());
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    blitTexture(1, true, 2, &view_->projectionMatrix(), view_->geometryArray2(), false,
                view_->geometryArray4(), 0, nullptr, false, 0, 1, false, 1, false, false, nullptr);
    const int w = region->width();
    const int h = region->height();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(region->left, region->top, w, h, GL_RGBA, GL_UNSIGNED_BYTE, buffer);
    scratch->unbindTarget();
    unpremultiplyRows(buffer, w, h);
    return buffer;
}
