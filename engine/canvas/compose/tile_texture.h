#pragma once

#include <QOpenGLFunctions>
#include <memory>

#include "engine/render/int_rect.h"

class BlitProgram;
class CanvasView;
class RenderTexture;

// One tile of the tiled canvas copy: a render texture of its own holding the
// part `sourceRect` of the composed canvas.
class TileTexture : protected QOpenGLFunctions {
public:
    // The texture filtering of a tile drawn at a scale: nearest at every
    // scale. Below full scale the draw reduces the tile by its own 2 x 2 or
    // 4 x 4 taps on level 0 (the blit's needAA), which read level 0 at
    // nearest whatever the minifying filter; mipmap levels would never be
    // sampled, and building them cost the software rasterizer a pass per
    // level of every changed tile.
    struct Filtering {
        GLint minFilter = GL_NEAREST;
        GLint magFilter = GL_NEAREST;
    };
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
    // the tile was skipped (never copied: nothing to show). A `blank`
    // texture (one texel: a canvas of one colour) is drawn in the tile's
    // place instead of its own pixels.
    bool draw(CanvasView* view, BlitProgram* program, bool navigator, bool mirrored, float scale,
              GLuint blank = 0);

    // A reused tile takes a new place; texture and flags stay.
    void place(const IntRect& sourceRect, int areaWidth, int areaHeight);

    int width() const { return width_; }
    int height() const { return height_; }
    const IntRect& sourceRect() const { return sourceRect_; }
    RenderTexture* texture() const { return texture_.get(); }
    bool dirty() const { return dirty_; }
    void setDirty(bool dirty) { dirty_ = dirty; }
    // Whether the tile was ever copied from the canvas.
    bool copied() const { return copied_; }

private:
    int width_;
    int height_;
    std::unique_ptr<RenderTexture> texture_;
    IntRect sourceRect_;
    int areaHeight_;
    int areaWidth_;
    bool dirty_ = false;
    bool copied_ = false;
};
