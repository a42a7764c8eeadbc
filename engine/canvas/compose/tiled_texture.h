#pragma once

#include <QList>
#include <QOpenGLFunctions>
#include <QVector>
#include <memory>

#include "engine/render/int_rect.h"

class CanvasView;
class RenderTexture;
class QOpenGLVertexArrayObject;
class TileTexture;

// A second copy of the composed canvas cut into 248 x 248 tiles (narrower in
// the last column, lower in the last row), drawn instead of the canvas
// texture at half zoom and below, and always by the navigator. Only tiles
// under changed rectangles are copied again; full tiles survive a resize as
// spares and are reused.
class TiledTexture : protected QOpenGLFunctions {
public:
    static constexpr int kTileSize = 248;

    // The tile rectangles of a width x height area, row by row from the top,
    // each row from the left.
    static QVector<IntRect> tileRects(int width, int height);

    TiledTexture(int width, int height);
    ~TiledTexture();
    TiledTexture(const TiledTexture&) = delete;
    TiledTexture& operator=(const TiledTexture&) = delete;

    void resize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    int rows() const { return rows_; }
    int columns() const { return columns_; }

    // Marks every tile that strictly overlaps a non-null rectangle.
    void markDirty(const QList<IntRect*>& rects);
    // Copies the dirty tiles from the composed canvas texture; nothing when
    // the source size is not the area's.
    void updateTiles(CanvasView* view, GLuint sourceTexture, QOpenGLVertexArrayObject* vao,
                     int sourceWidth, int sourceHeight);
    // The same from the composed canvas itself. While its storage is not
    // made it is one colour throughout (its blank colour): nothing is copied
    // or made, the tiles stay dirty, and draw shows that colour in every
    // tile's place, as the copied tiles would.
    void updateTiles(CanvasView* view, const RenderTexture* source, QOpenGLVertexArrayObject* vao);
    // Draws every tile onto the bound framebuffer, blending with the
    // caller's blend function.
    void draw(CanvasView* view, bool navigator, bool mirrored, QOpenGLVertexArrayObject* vao,
              float scale);

    const QList<TileTexture*>& tiles() const { return tiles_; }
    const QList<TileTexture*>& spareTiles() const { return spareTiles_; }
    // The tiles the last draw reached.
    const QList<TileTexture*>& shownTiles() const { return shown_; }

private:
    void buildTiles();
    // Created on the first copy; the tiles read the composed canvas through it.
    GLuint readFramebuffer_ = 0;
    // Set by updateTiles from a source without storage: every tile is drawn
    // from blankTexture_, one texel of the source's colour.
    bool blank_ = false;
    std::unique_ptr<RenderTexture> blankTexture_;
    // The tiles a draw reaches; kept to allocate nothing per frame.
    QList<TileTexture*> shown_;

    int width_ = 0;
    int height_ = 0;
    int rows_ = 0;
    int columns_ = 0;
    QList<TileTexture*> tiles_;
    QList<TileTexture*> spareTiles_;
};
