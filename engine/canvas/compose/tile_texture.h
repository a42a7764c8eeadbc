#pragma once

#include <QOpenGLFunctions>
#include <memory>

#include "engine/render/int_rect.h"

class BlitProgram;
class CanvasView;
class RenderTexture;

// One tile of the tiled canvas copy: a render texture of its own holding the
// part `sourceRect` of the composed canvas, with mipmaps built lazily, only
// when the tile is drawn below half scale after it changed.
class TileTexture : protected QOpenGLFunctions {
public:
    // The texture filtering of a tile drawn at a scale.
    struct Filtering {
        GLint minFilter = GL_NEAREST;
        GLint magFilter = GL_NEAREST;
        bool mipmaps = false;  // levels 0 to kMaxMipLevel
    };
    static constexpr int kMaxMipLevel = 5;
    // Below half scale the tiles draw from their mipmaps.
    static Filtering filteringFor(float scale);

    TileTexture(int width, int height, const IntRect& sourceRect, int areaWidth, int areaHeight);
    ~TileTexture();
    TileTexture(const TileTexture&) = delete;
    TileTexture& operator=(const TileTexture&) = delete;

    // Copies sourceRect of the source into the tile, byte for byte: the source
    // (sourceHeight rows high) is attached to the bound read framebuffer.
    // A copy instead of a draw leaves the draw target alone: on the software
    // rasterizer every tile bound as a target would flush and synchronise all
    // its threads.
    void render(int sourceHeight);
    // Draws the tile at its place on the canvas (the navigator's or the
    // canvas's matrix; mirrored across the area's vertical axis when asked)
    // onto the bound framebuffer; BlitProgram bound by the caller. False when
    // the tile was skipped (below half scale, never copied).
    bool draw(CanvasView* view, BlitProgram* program, bool navigator, bool mirrored, float scale);
    // The filtering of a draw at `scale`, and below half scale the mipmaps
    // rebuilt when the tile changed since; draw() calls it first. False when
    // the tile would be skipped. Calling it ahead of the draws keeps the
    // mipmap passes from splitting the picture's pass on the software
    // rasterizer.
    bool prepare(float scale);

    // A reused tile takes a new place; texture and flags stay.
    void place(const IntRect& sourceRect, int areaWidth, int areaHeight);

    int width() const { return width_; }
    int height() const { return height_; }
    const IntRect& sourceRect() const { return sourceRect_; }
    RenderTexture* texture() const { return texture_.get(); }
    bool dirty() const { return dirty_; }
    void setDirty(bool dirty) { dirty_ = dirty; }
    bool mipmapsStale() const { return mipmapsStale_; }
    bool mipmapsBuilt() const { return mipmapsBuilt_; }

private:
    int width_;
    int height_;
    std::unique_ptr<RenderTexture> texture_;
    IntRect sourceRect_;
    int areaHeight_;
    int areaWidth_;
    bool dirty_ = false;
    bool mipmapsStale_ = false;
    bool mipmapsBuilt_ = false;
};
