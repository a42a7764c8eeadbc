/*
 * Cuts a width x height area into tiles of kTileSize, row by row from the top-left, and owns one
 * TileTexture per tile. The caller flags changed rectangles with markDirty, copies them from a
 * source texture of the same size with updateTiles, then draws every tile with draw. resize keeps
 * full-size tiles as spares for the new layout and deletes the edge tiles, whose sizes depend on
 * the old area.
 */
#include "engine/canvas/tiled_texture.h"

#include <QOpenGLContext>
#include <algorithm>

#include "engine/canvas/canvas_view.h"
#include "engine/canvas/tile_texture.h"
#include "engine/render/programs/blit_program.h"
#include "engine/render/programs/program_cache.h"

QVector<IntRect> TiledTexture::tileRects(int width, int height) {
    QVector<IntRect> rects;
    if (width <= 0 || height <= 0) {
        return rects;
    }
    const int rows = (height + kTileSize - 1) / kTileSize;
    const int columns = (width + kTileSize - 1) / kTileSize;
    rects.reserve(rows * columns);
    for (int i = 0; i < rows; ++i) {
        const int top = kTileSize * i;
        // The last row and column take the remainder: a width of 2 x kTileSize + 10 gives 3
        // columns, the last one 10 pixels wide.
        const int bottom = i == rows - 1 ? height : kTileSize * (i + 1);
        for (int j = 0; j < columns; ++j) {
            const int left = kTileSize * j;
            const int right = j == columns - 1 ? width : kTileSize * (j + 1);
            rects.append(IntRect(left, top, right, bottom));
        }
    }
    return rects;
}

TiledTexture::TiledTexture(int width, int height) {
    initializeOpenGLFunctions();
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    buildTiles();
}

TiledTexture::~TiledTexture() {
    qDeleteAll(tiles_);
    qDeleteAll(spareTiles_);
}

void TiledTexture::resize(int width, int height) {
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == width_ && height == height_) {
        return;
    }
    for (TileTexture* tile : tiles_) {
        if (tile->width() == kTileSize && tile->height() == kTileSize) {
            spareTiles_.append(tile);
        } else {
            delete tile;
        }
    }
    tiles_.clear();
    width_ = width;
    height_ = height;
    buildTiles();
}

void TiledTexture::buildTiles() {
    const QVector<IntRect> rects = tileRects(width_, height_);
    rows_ = rects.isEmpty() ? 0 : (height_ + kTileSize - 1) / kTileSize;
    columns_ = rects.isEmpty() ? 0 : (width_ + kTileSize - 1) / kTileSize;
    for (const IntRect& r : rects) {
        TileTexture* tile = nullptr;
        // Only full-size rectangles reuse a spare; spares left over stay until the destructor
        // deletes them.
        if (r.width() == kTileSize && r.height() == kTileSize && !spareTiles_.isEmpty()) {
            tile = spareTiles_.takeLast();
            tile->place(r, width_, height_);
        } else {
            tile = new TileTexture(r.width(), r.height(), r, width_, height_);
        }
        tiles_.append(tile);
    }
}

void TiledTexture::markDirty(const QList<IntRect*>& rects) {
    for (TileTexture* tile : tiles_) {
        for (const IntRect* r : rects) {
            // Null rectangles are skipped, and the break flags each tile at most once.
            if (r && tile->sourceRect().overlaps(*r)) {
                tile->setDirty(true);
                break;
            }
        }
    }
}

void TiledTexture::updateTiles(CanvasView* view, GLuint sourceTexture,
                               QOpenGLVertexArrayObject* vao, int sourceWidth, int sourceHeight) {
    // Tiles laid out for another size would copy the wrong parts, so a source of any other size is
    // ignored and the tiles stay dirty.
    if (tiles_.isEmpty() || sourceWidth != width_ || sourceHeight != height_) {
        return;
    }
    BlitProgram* program = ProgramCache::instance()->blitProgram();
    program->bind(vao);
    // Blending is off so each tile takes the source pixels, alpha included, instead of blending
    // them over its old content.
    glDisable(GL_BLEND);
    for (TileTexture* tile : tiles_) {
        if (tile->dirty()) {
            tile->render(view, program, sourceTexture, sourceWidth, sourceHeight);
            tile->setDirty(false);
        }
    }
    program->release();
}

void TiledTexture::draw(CanvasView* view, bool navigator, bool mirrored,
                        QOpenGLVertexArrayObject* vao, float scale) {
    // Blending is on while the tiles go over the canvas, and it is left off afterwards.
    glEnable(GL_BLEND);
    BlitProgram* program = ProgramCache::instance()->blitProgram();
    program->bind(vao);
    for (TileTexture* tile : tiles_) {
        tile->draw(view, program, navigator, mirrored, scale);
    }
    program->release();
    glDisable(GL_BLEND);
}
