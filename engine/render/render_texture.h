#pragma once

#include <QOpenGLFunctions>

#include "engine/render/int_rect.h"

class QImage;

// One premultiplied RGBA texture with a framebuffer of its own: the pixel store
// of every layer, scratch buffer, tile and handle image. The dirty rectangle
// bounds what was drawn since it was last emptied, so composition can skip
// layers outside the region it redraws; the modified flag tells the draft saver
// that the pixels must be written again.
class RenderTexture : protected QOpenGLFunctions {
public:
    // A cleared (transparent) texture of the size; needs a current context.
    // Its storage is made when the texture is first used (texture()), so
    // scratch textures a work never draws into cost nothing: allocating a
    // canvas-sized texture is a full memory pass in a software driver.
    RenderTexture(int width, int height);
    // Uploads `image`, which is converted in place to premultiplied RGBA8888.
    // The whole image counts as drawn and modified.
    explicit RenderTexture(QImage& image);
    ~RenderTexture();

    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    // A new size drops the pixels; framebuffer, dirty rectangle and modified
    // flag stay. The same size keeps everything.
    void resize(int width, int height);
    // Clears to (0, 0, 0, 0). With bindFramebuffer the texture's own framebuffer
    // is bound for the clear and the default one afterwards; otherwise the
    // caller's framebuffer (with this texture attached) is used and kept bound.
    void clear(bool resetDirty, bool bindFramebuffer);
    // Deletes the GL objects; the names become 0.
    void release();
    // Makes the storage now without clearing it, for a caller about to write
    // every pixel (a loaded layer whose stored bands cover it): the clear
    // would be a pass over the whole texture that the writes undo. Does
    // nothing when the storage exists. Needs a current context.
    void allocateUncleared();

    void unionDirty(int left, int top, int right, int bottom, bool markModified);
    void unionDirtyRect(const IntRect* rect, bool markModified);
    void setDirtyBounds(int left, int top, int right, int bottom, bool markModified);
    void setDirtyRect(const IntRect* rect, bool markModified);
    // Narrows `rect` to the dirty rectangle; false when they do not overlap.
    bool clipToDirtyRect(IntRect* rect) const;
    // A count that grows whenever the pixels may have changed: every
    // allocation, clear and dirty-rectangle update counts, and code that
    // draws into the texture without touching the dirty rectangle calls
    // touch(). Caches of composed pixels compare it to know they are stale.
    quint64 generation() const { return generation_; }
    void touch();
    bool isModified() const { return modified_; }
    void setModified(bool modified) { modified_ = modified; }

    // Storage not made yet holds one colour everywhere, transparent unless
    // set here (premultiplied RGBA, 0 to 1); the storage is made filled with
    // it. A picture that is one colour throughout (an empty canvas over its
    // background) is thus known without a canvas-sized pass. Ignored once
    // the storage exists; a clear or a new size makes it transparent again.
    void setBlankColor(const float* rgba);
    const float* blankColor() const { return blankColor_; }

    // Makes the storage (filled with the blank colour) on first use, in the
    // current context, and leaves every binding and state it touches as it
    // found them.
    GLuint texture() const {
        if (!texture_ && !released_ && width_ > 0 && height_ > 0) {
            const_cast<RenderTexture*>(this)->allocateOnFirstUse();
        }
        return texture_;
    }
    bool isAllocated() const { return texture_ != 0; }
    GLuint framebuffer() const { return framebuffer_; }
    GLuint renderbuffer() const { return renderbuffer_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Six vertices (x, y, 0) of two triangles covering the texture.
    const float* quad() const { return quad_; }
    IntRect* dirtyRect() { return &dirtyRect_; }
    const IntRect* dirtyRect() const { return &dirtyRect_; }

    // Sets the texture parameters every engine texture uses (linear, clamp) on
    // the texture bound to unit 0.
    static void applyDefaultParameters(QOpenGLFunctions* gl);

private:
    void allocateOnFirstUse();
    void buildQuad();
    void clampDirty();

    GLuint texture_ = 0;
    GLuint framebuffer_ = 0;
    GLuint renderbuffer_ = 0;
    int width_ = 0;
    int height_ = 0;
    float quad_[18] = {};
    IntRect dirtyRect_;
    bool modified_ = false;
    float blankColor_[4] = {};
    bool released_ = false;   // after release() the names stay 0
    quint64 generation_ = 0;  // unique among all textures of the process
};
