/*
 * Owns an RGBA texture with framebuffer and renderbuffer names, plus the bookkeeping compositing
 * uses to skip untouched pixels. With the size constructor the storage is made later: texture()
 * calls allocateOnFirstUse, which fills it with the blank colour and puts back any GL state it
 * changed, while allocateUncleared leaves it unfilled. resize and release delete the texture, and
 * release also blocks any later allocation. Nearly every mutator calls touch() to take a fresh
 * generation.
 */
#include "engine/render/render_texture.h"

#include <QImage>
#include <QOpenGLContext>
#include <algorithm>
#include <atomic>

namespace {

// A Qt surface may render into a framebuffer other than 0, so the context's own default is asked
// for; without a current context 0 is used.
GLuint defaultFramebuffer() {
    QOpenGLContext* ctx = QOpenGLContext::currentContext();
    return ctx ? ctx->defaultFramebufferObject() : 0;
}

}  // namespace

RenderTexture::RenderTexture(int width, int height) : width_(width), height_(height) {
    initializeOpenGLFunctions();
    // No storage is made here, so texture_ stays 0 until texture() or allocateUncleared runs;
    // touch() still gives this texture a generation of its own.
    touch();
    glGenFramebuffers(1, &framebuffer_);
    glGenRenderbuffers(1, &renderbuffer_);
    buildQuad();
}

RenderTexture::RenderTexture(QImage& image) {
    initializeOpenGLFunctions();
    if (image.format() != QImage::Format_RGBA8888_Premultiplied) {
        image = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    }
    width_ = image.width();
    height_ = image.height();
    glGenFramebuffers(1, &framebuffer_);
    glGenTextures(1, &texture_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    applyDefaultParameters(this);
    // Scan lines of a QImage are 4-byte aligned, which RGBA rows always are.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.constBits());
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &renderbuffer_);
    buildQuad();
    dirtyRect_ = IntRect(0, 0, width_, height_);
    modified_ = true;
}

RenderTexture::~RenderTexture() {
    release();
}

void RenderTexture::touch() {
    // One atomic counter is shared by every instance, so no two textures get the same value;
    // pre-increment makes the first value 1.
    static std::atomic<quint64> counter{0};
    generation_ = ++counter;
}

void RenderTexture::applyDefaultParameters(QOpenGLFunctions* gl) {
    // These act on the texture bound to GL_TEXTURE_2D on the active unit; each caller in this file
    // selects unit 0 and binds first.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void RenderTexture::allocateOnFirstUse() {
    if (!QOpenGLContext::currentContext()) {
        // texture_ stays 0, so the next texture() call made with a context tries again.
        return;  // asked without a context: nothing can use the name anyway
    }
    touch();
    // The caller may be in the middle of its own pass: whatever is bound or
    // set here is put back afterwards. The clear goes through a framebuffer of
    // the current context, because framebuffers are not shared between
    // contexts and the first use may come from another one of the group.
    GLint drawFramebuffer = 0;
    GLint readFramebuffer = 0;
    GLint activeUnit = 0;
    GLint boundTexture = 0;
    GLfloat clearColor[4] = {};
    GLboolean colorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    // The active unit is saved before switching to unit 0, so the binding read next is unit 0's,
    // the one the allocation below replaces.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);

    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    applyDefaultParameters(this);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLuint clearFramebuffer = 0;
    glGenFramebuffers(1, &clearFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, clearFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    // Scissor and colour mask would limit glClear, so both are set to let it reach every pixel and
    // channel.
    if (scissor) {
        glDisable(GL_SCISSOR_TEST);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(blankColor_[0], blankColor_[1], blankColor_[2], blankColor_[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    // Deleting the bound framebuffer leaves binding 0; the caller's bindings are put back below.
    glDeleteFramebuffers(1, &clearFramebuffer);

    glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    if (scissor) {
        glEnable(GL_SCISSOR_TEST);
    }
    // The texture is rebound while unit 0 is still active, and only then is the caller's unit
    // restored; the other order would bind it on the wrong unit.
    glBindTexture(GL_TEXTURE_2D, GLuint(boundTexture));
    glActiveTexture(GLenum(activeUnit));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFramebuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer));
}

void RenderTexture::allocateUncleared() {
    // Same conditions as texture(), plus a current context; the blank colour is not applied, so
    // pixels are undefined until written.
    if (texture_ || released_ || width_ <= 0 || height_ <= 0 || !QOpenGLContext::currentContext()) {
        return;
    }
    touch();
    GLint activeUnit = 0;
    GLint boundTexture = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    applyDefaultParameters(this);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, GLuint(boundTexture));
    glActiveTexture(GLenum(activeUnit));
}

void RenderTexture::buildQuad() {
    const float w = float(width_);
    const float h = float(height_);
    // Two triangles sharing the diagonal from (0, h) to (w, 0); for 4 x 2 they are (0,0) (0,2)
    // (4,0) and (4,0) (0,2) (4,2).
    const float q[18] = {0, 0, 0, 0, h, 0, w, 0, 0, w, 0, 0, 0, h, 0, w, h, 0};
    std::copy(q, q + 18, quad_);
}

void RenderTexture::setBlankColor(const float* rgba) {
    // rgba must point at four floats; once storage exists the call does nothing, not even touch().
    if (texture_) {
        return;
    }
    touch();
    std::copy(rgba, rgba + 4, blankColor_);
}

void RenderTexture::resize(int width, int height) {
    // touch() runs even for an unchanged size. When storage exists a new size deletes it, which
    // needs a current context; the next texture() allocates at the new size.
    touch();
    if (width == width_ && height == height_) {
        return;
    }
    std::fill(blankColor_, blankColor_ + 4, 0.0f);
    width_ = width;
    height_ = height;
    if (texture_) {
        glDeleteTextures(1, &texture_);
        texture_ = 0;
    }
    buildQuad();
}

void RenderTexture::clear(bool resetDirty, bool bindFramebuffer) {
    touch();
    std::fill(blankColor_, blankColor_ + 4, 0.0f);
    // The GL clear is skipped because allocation will fill with the blank colour just reset to
    // transparent; viewport and binding end as after a real clear.
    if (bindFramebuffer && !texture_) {
        // Storage not made yet reads as cleared already; the state left
        // behind is the same as after a clear.
        glViewport(0, 0, width_, height_);
        glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer());
        if (resetDirty) {
            dirtyRect_.setEmpty();
        }
        return;
    }
    if (bindFramebuffer) {
        // When framebuffer_ is 0 the default framebuffer is used instead.
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_ ? framebuffer_ : defaultFramebuffer());
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture(), 0);
    }
    glViewport(0, 0, width_, height_);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    if (bindFramebuffer) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer());
    }
    if (resetDirty) {
        dirtyRect_.setEmpty();
    }
}

void RenderTexture::release() {
    touch();
    // released_ is set first, so texture() never reallocates this texture, even when no context is
    // current.
    released_ = true;
    // Without a current context the names cannot be deleted; the share group
    // takes them with it when it goes.
    if (!QOpenGLContext::currentContext()) {
        texture_ = renderbuffer_ = framebuffer_ = 0;
        return;
    }
    if (texture_) {
        glDeleteTextures(1, &texture_);
        texture_ = 0;
    }
    if (renderbuffer_) {
        glDeleteRenderbuffers(1, &renderbuffer_);
        renderbuffer_ = 0;
    }
    if (framebuffer_) {
        glDeleteFramebuffers(1, &framebuffer_);
        framebuffer_ = 0;
    }
}

// Clamps only when the rectangle overlaps the texture. With width 100, (-10, 5, 120, 50) becomes
// (0, 5, 100, 50), while (150, 0, 200, 10) stays unchanged since left is not below 100.
void RenderTexture::clampDirty() {
    IntRect& d = dirtyRect_;
    if (d.left < width_ && d.right > 0 && d.top < height_ && d.bottom > 0) {
        d.left = std::max(d.left, 0);
        d.top = std::max(d.top, 0);
        d.right = std::min(d.right, width_);
        d.bottom = std::min(d.bottom, height_);
    }
}

void RenderTexture::unionDirty(int left, int top, int right, int bottom, bool markModified) {
    touch();
    dirtyRect_.unite(IntRect(left, top, right, bottom));
    clampDirty();
    // markModified can only set the flag; clearing it is left to setModified.
    modified_ = modified_ || markModified;
}

void RenderTexture::unionDirtyRect(const IntRect* rect, bool markModified) {
    touch();
    if (rect) {
        unionDirty(rect->left, rect->top, rect->right, rect->bottom, markModified);
    }
}

void RenderTexture::setDirtyBounds(int left, int top, int right, int bottom, bool markModified) {
    touch();
    dirtyRect_ = IntRect(left, top, right, bottom);
    clampDirty();
    modified_ = modified_ || markModified;
}

void RenderTexture::setDirtyRect(const IntRect* rect, bool markModified) {
    touch();
    if (rect) {
        setDirtyBounds(rect->left, rect->top, rect->right, rect->bottom, markModified);
    }
}

// Neither the generation nor the dirty rectangle changes. Rect (0, 0, 50, 50) against dirty (20,
// 10, 80, 90) becomes (20, 10, 50, 50).
bool RenderTexture::clipToDirtyRect(IntRect* rect) const {
    if (!rect || !rect->overlaps(dirtyRect_)) {
        return false;
    }
    rect->left = std::max(rect->left, dirtyRect_.left);
    rect->top = std::max(rect->top, dirtyRect_.top);
    rect->right = std::min(rect->right, dirtyRect_.right);
    rect->bottom = std::min(rect->bottom, dirtyRect_.bottom);
    return true;
}
