// Storage, pixels in and out, dirty rectangle and bounds of a paint surface.
#include <QDebug>
#include <QOpenGLContext>
#include <algorithm>
#include <limits>

#include "engine/render/framebuffer_binding.h"
#include "engine/render/paint_surface.h"
#include "engine/render/render_texture.h"
#include "foundation/color_utils.h"

namespace {

// w * h * 4 bytes, or 0 when that is not a sensible buffer size.
size_t bufferBytes(int w, int h) {
    // A zero or negative side gives 0, which readPixelsInto takes as nothing to read.
    if (w <= 0 || h <= 0) {
        return 0;
    }
    // The product is formed in 64 bits so it cannot overflow. For example, 40000 x 20000 x 4 is
    // 3.2e9, which is above the int maximum of 2147483647, so 0 is returned.
    const qint64 bytes = qint64(w) * qint64(h) * 4;
    return bytes > std::numeric_limits<int>::max() ? 0 : size_t(bytes);
}

}  // namespace

// The surface takes ownership of `texture` and deletes it in the destructor. The texture may be
// null; then every pixel and dirty operation does nothing until setSize creates one.
PaintSurface::PaintSurface(RenderView* view, QOpenGLVertexArrayObject* vao, RenderTexture* texture,
                           VertexArrayPool* pool, bool targetProjection)
    : view_(view), vao_(vao), texture_(texture), pool_(pool), targetProjection_(targetProjection) {
    // The GL entry points are resolved for the context current now, so the surface must be
    // constructed with its context current.
    initializeOpenGLFunctions();
}

PaintSurface::~PaintSurface() {
    delete texture_;
}

GLuint PaintSurface::defaultFramebuffer() const {
    return FramebufferBinding::defaultFramebuffer();
}

// Without a texture there is nothing to bind, and false tells callers to skip their GL work.
bool PaintSurface::bindOwnTarget() {
    if (!texture_) {
        return false;
    }
    texture_->touch();
    return FramebufferBinding::bind(this, texture_->framebuffer(), texture_->texture());
}

void PaintSurface::unbindTarget() {
    FramebufferBinding::bindDefault(this);
}

// The first call creates the texture; later calls resize the one already held.
void PaintSurface::setSize(int width, int height) {
    if (!texture_) {
        texture_ = new RenderTexture(width, height);
    } else {
        texture_->resize(width, height);
    }
}

int PaintSurface::width() const {
    return texture_ ? texture_->width() : 0;
}
int PaintSurface::height() const {
    return texture_ ? texture_->height() : 0;
}
GLuint PaintSurface::textureId() const {
    return texture_ ? texture_->texture() : 0;
}

// The rectangle is ignored; the texture clears as a whole.
void PaintSurface::clear(const IntRect* /*rect*/, bool bindFramebuffer, bool resetDirty) {
    if (texture_) {
        texture_->clear(resetDirty, bindFramebuffer);
    }
}

void PaintSurface::fill(quint32 argb) {
    fillColor(toGlColor(argb));
}

void PaintSurface::fillColor(const float rgba[4]) {
    if (!texture_) {
        return;
    }
    const GLuint fbo = texture_->framebuffer();
    // A framebuffer id of 0 falls back to the default framebuffer, with the texture attached as
    // its colour target.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo ? fbo : defaultFramebuffer());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_->texture(),
                           0);
    glViewport(0, 0, texture_->width(), texture_->height());
    glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    // The clear colour goes back to transparent so the fill colour does not carry into later
    // glClear calls in this context.
    glClearColor(0, 0, 0, 0);
    unbindTarget();
    // The whole texture is marked dirty and modified, since every pixel changed.
    texture_->setDirtyBounds(0, 0, texture_->width(), texture_->height(), true);
}

bool PaintSurface::regionInside(int x, int y, int w, int h) const {
    // The sums are taken in 64 bits so x + w cannot wrap. For example, x 10 and w 20 on a surface
    // 25 wide gives 30 > 25, and the block is refused.
    return texture_ && w > 0 && h > 0 && x >= 0 && y >= 0 && qint64(x) + w <= width() &&
           qint64(y) + h <= height();
}

bool PaintSurface::writePixelsAt(uchar* buffer, int x, int y, int w, int h) {
    const bool written = uploadPixelsAt(buffer, x, y, w, h);
    // The buffer is freed whether or not the upload succeeded.
    delete[] buffer;
    return written;
}

bool PaintSurface::uploadPixelsAt(const uchar* buffer, int x, int y, int w, int h) {
    // Unlike writePixelsAt, the buffer is neither taken nor freed here.
    if (!buffer) {
        return false;
    }
    // Blocks come from history files, drafts and peers: one that does not lie
    // inside the surface is refused rather than handed to the driver.
    if (!regionInside(x, y, w, h)) {
        qDebug() << "pixel block outside the surface:" << x << y << w << h << "in" << width()
                 << height();
        return false;
    }
    glViewport(0, 0, width(), height());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_->texture());
    // Rows are w * 4 bytes, always a multiple of 4, so this alignment adds no padding between
    // rows.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, buffer);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The dirty rectangle is kept top-down. With height 100, y 10 and h 20, it becomes top 70 and
    // bottom 90.
    texture_->unionDirty(x, height() - y - h, x + w, height() - y, true);
    return true;
}

bool PaintSurface::writePixels(uchar* buffer) {
    return writePixelsAt(buffer, 0, 0, width(), height());
}

bool PaintSurface::writePixelsIn(uchar* buffer, const IntRect* rect) {
    // A null rectangle means the whole surface; an empty one frees the buffer and uploads nothing.
    if (!rect) {
        return writePixels(buffer);
    }
    if (rect->isEmpty()) {
        delete[] buffer;
        return false;
    }
    // Top-down to GL: a rect of (5, 10, 25, 30) on height 100 starts at GL y = 100 - 30 = 70.
    return writePixelsAt(buffer, rect->left, height() - rect->bottom, rect->width(),
                         rect->height());
}

// The success result is dropped; the buffer is still freed.
void PaintSurface::setPixels(uchar* buffer, int x, int y, int w, int h) {
    writePixelsAt(buffer, x, y, w, h);
}

uchar* PaintSurface::readPixelsInto(int x, int y, int w, int h, uchar* buffer) {
    const size_t bytes = bufferBytes(w, h);
    // On no texture, a zero-size region or an incomplete target, the caller's buffer comes back
    // untouched, possibly null.
    if (!texture_ || bytes == 0) {
        return buffer;
    }
    if (!bindOwnTarget()) {
        return buffer;
    }
    if (!buffer) {
        // A new buffer is allocated only when none was passed; the caller frees it with delete[].
        buffer = new uchar[bytes];
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, buffer);
    unbindTarget();
    return buffer;
}

uchar* PaintSurface::readPixelsAt(int x, int y, int w, int h) {
    return readPixelsInto(x, y, w, h, nullptr);
}

uchar* PaintSurface::readPixels() {
    return readPixelsAt(0, 0, width(), height());
}

uchar* PaintSurface::readPixelsIn(const IntRect* rect) {
    if (!rect) {
        return readPixels();
    }
    return readPixelsAt(rect->left, height() - rect->bottom, rect->width(), rect->height());
}

uchar* PaintSurface::readRegion(int x, int y, int w, int h, uchar* buffer) {
    return readPixelsInto(x, y, w, h, buffer);
}

// This and the dirty and modified calls below do nothing when there is no texture.
void PaintSurface::addDirtyRect(const IntRect* rect, bool markModified) {
    if (texture_) {
        texture_->unionDirtyRect(rect, markModified);
    }
}

void PaintSurface::addDirtyRectOf(const PaintSurface* other, bool markModified) {
    if (texture_ && other && other->texture_) {
        // The other surface's dirty rectangle is merged into this one's.
        texture_->unionDirtyRect(other->texture_->dirtyRect(), markModified);
    }
}

void PaintSurface::setDirtyRect(const IntRect* rect, bool markModified) {
    if (texture_) {
        texture_->setDirtyRect(rect, markModified);
    }
}

void PaintSurface::setDirtyBounds(int left, int top, int right, int bottom, bool markModified) {
    if (texture_) {
        texture_->setDirtyBounds(left, top, right, bottom, markModified);
    }
}

bool PaintSurface::clipToDirtyRect(IntRect* rect) const {
    return texture_ && texture_->clipToDirtyRect(rect);
}

IntRect* PaintSurface::dirtyRect() {
    return texture_ ? texture_->dirtyRect() : nullptr;
}

bool PaintSurface::isModified() const {
    return texture_ && texture_->isModified();
}

void PaintSurface::setModified(bool modified) {
    if (texture_) {
        texture_->setModified(modified);
    }
}

IntRect PaintSurface::alphaBounds(bool whole) {
    if (!texture_) {
        return IntRect();
    }
    IntRect* dirty = texture_->dirtyRect();
    // This overwrites the stored dirty rectangle itself, so after a whole or empty-dirty call the
    // whole texture counts as dirty.
    if (whole || dirty->isEmpty()) {
        *dirty = IntRect(0, 0, width(), height());
    }
    // A dirty rectangle may lie partly or wholly outside the texture: only the
    // part inside is read.
    IntRect r(std::max(dirty->left, 0), std::max(dirty->top, 0), std::min(dirty->right, width()),
              std::min(dirty->bottom, height()));
    if (r.isEmpty()) {
        return IntRect();
    }
    // readPixelsIn flips r into GL rows, so buffer row 0 is the bottom row of r.
    uchar* pixels = readPixelsIn(&r);
    if (!pixels) {
        return IntRect();
    }
    const int w = r.width();
    const int h = r.height();
    // The counters start past the edges so that the first pixel with alpha above 0 replaces them;
    // only the alpha byte at offset 3 is tested.
    int minCol = w, maxCol = -1, firstRow = -1, lastRow = -1;
    for (int row = 0; row < h; ++row) {
        const uchar* line = pixels + size_t(row) * size_t(w) * 4;
        int first = -1, last = -1;
        for (int col = 0; col < w; ++col) {
            if (line[col * 4 + 3] != 0) {
                if (first < 0) {
                    first = col;
                }
                last = col;
            }
        }
        if (first >= 0) {
            minCol = std::min(minCol, first);
            maxCol = std::max(maxCol, last);
            if (firstRow < 0) {
                firstRow = row;
            }
            lastRow = row;
        }
    }
    delete[] pixels;
    // No pixel with alpha above 0 was found, so the box is empty.
    if (firstRow < 0) {
        return IntRect();
    }
    // Buffer rows count from the bottom. With r.top 0, h 10 and filled rows 2 to 4, the result has
    // top 10 - 5 = 5 and bottom 10 - 2 = 8.
    return IntRect(r.left + minCol, r.top + (h - (lastRow + 1)), r.left + maxCol + 1,
                   r.top + (h - firstRow));
}
