/*
 * Keeps a second copy of the composed canvas as a grid of tiles and draws it through the blit
 * program. markDirty flags the tiles under changed rectangles, updateTiles copies only the flagged
 * tiles out of the composed canvas through a private read framebuffer, and draw blits each tile
 * that can touch the viewport and scissor box. A source without storage switches drawing to one
 * blank texel of its colour. resize rebuilds the grid, and buildTiles reuses parked full-size
 * tiles first.
 */
#include "engine/canvas/compose/tiled_texture.h"

#include <QMatrix4x4>
#include <QOpenGLContext>
#include <QPointF>
#include <QVector4D>
#include <algorithm>

#include "engine/canvas/compose/tile_texture.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/render/programs/blit_program.h"
#include "engine/render/programs/program_cache.h"
#include "engine/render/render_texture.h"

// Rounds up to whole tiles and ends the last column and the last row at the area's edge. For
// example, 600 x 300 gives 3 columns (widths 248, 248, 104) and 2 rows (heights 248, 52), six
// rects in all.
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
    // Without a current context the share group takes the name with it.
    if (readFramebuffer_ && QOpenGLContext::currentContext()) {
        glDeleteFramebuffers(1, &readFramebuffer_);
    }
}

void TiledTexture::resize(int width, int height) {
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == width_ && height == height_) {
        return;
    }
    // Only full 248 x 248 tiles can fit a later full rect, so they are parked with their textures;
    // edge tiles are deleted.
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

// Counts rows and columns with tileRects' rounding, and moves the last spare into each full-size
// rect with place. Other rects, and full ones once the spares run out, get a new tile, which
// starts neither dirty nor copied.
void TiledTexture::buildTiles() {
    const QVector<IntRect> rects = tileRects(width_, height_);
    rows_ = rects.isEmpty() ? 0 : (height_ + kTileSize - 1) / kTileSize;
    columns_ = rects.isEmpty() ? 0 : (width_ + kTileSize - 1) / kTileSize;
    for (const IntRect& r : rects) {
        TileTexture* tile = nullptr;
        if (r.width() == kTileSize && r.height() == kTileSize && !spareTiles_.isEmpty()) {
            tile = spareTiles_.takeLast();
            tile->place(r, width_, height_);
        } else {
            tile = new TileTexture(r.width(), r.height(), r, width_, height_);
        }
        tiles_.append(tile);
    }
}

// A tile is flagged at the first overlapping rect and null entries are skipped; only updateTiles
// clears the flags, after a copy.
void TiledTexture::markDirty(const QList<IntRect*>& rects) {
    for (TileTexture* tile : tiles_) {
        for (const IntRect* r : rects) {
            if (r && tile->sourceRect().overlaps(*r)) {
                tile->setDirty(true);
                break;
            }
        }
    }
}

void TiledTexture::updateTiles(CanvasView* view, const RenderTexture* source,
                               QOpenGLVertexArrayObject* vao) {
    // A storageless source of the area's size takes the blank path; the 1 x 1 texture is remade
    // only when its four colour floats differ.
    if (source && !source->isAllocated() && source->width() == width_ &&
        source->height() == height_) {
        const float* color = source->blankColor();
        if (!blankTexture_ || !std::equal(color, color + 4, blankTexture_->blankColor())) {
            blankTexture_ = std::make_unique<RenderTexture>(1, 1);
            blankTexture_->setBlankColor(color);
        }
        // The tiles are left untouched and stay dirty, so they are copied once the source has
        // storage.
        blank_ = true;
        return;
    }
    // Any size mismatch turns the blank path off and copies nothing.
    if (!source || source->width() != width_ || source->height() != height_) {
        blank_ = false;
        return;
    }
    updateTiles(view, source->texture(), vao, source->width(), source->height());
}

void TiledTexture::updateTiles(CanvasView* /*view*/, GLuint sourceTexture,
                               QOpenGLVertexArrayObject* /*vao*/, int sourceWidth,
                               int sourceHeight) {
    // This is cleared first, so even an early return ends blank drawing.
    blank_ = false;
    if (tiles_.isEmpty() || sourceWidth != width_ || sourceHeight != height_) {
        return;
    }
    bool any = false;
    for (const TileTexture* tile : tiles_) {
        any = any || tile->dirty();
    }
    if (!any) {
        return;
    }
    // The composed canvas is read through a read framebuffer of our own and
    // copied into the tiles; the draw framebuffer stays as it is, so the copies
    // cost no target switch.
    if (!readFramebuffer_) {
        glGenFramebuffers(1, &readFramebuffer_);
    }
    // The caller's read framebuffer binding is saved here and restored at the end.
    GLint previousRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sourceTexture,
                           0);
    // With an incomplete attachment no tile is copied and every dirty flag stays set, so the next
    // call tries again.
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        for (TileTexture* tile : tiles_) {
            if (tile->dirty()) {
                tile->render(sourceHeight);
                tile->setDirty(false);
            }
        }
    }
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));
}

namespace {

// The window-space box a tile's quad can touch through `matrix` in the
// viewport, one pixel wider each way than its corners so that no covered
// pixel is missed; false when the box misses `clip` (x, y, width, height).
bool reaches(const QMatrix4x4& matrix, const IntRect& r, const GLint viewport[4],
             const GLint clip[4]) {
    const QPointF corners[4] = {QPointF(r.left, r.top), QPointF(r.right, r.top),
                                QPointF(r.left, r.bottom), QPointF(r.right, r.bottom)};
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        const QVector4D p = matrix * QVector4D(float(corners[i].x()), float(corners[i].y()), 0, 1);
        if (p.w() <= 0.0f) {
            return true;  // not an affine view: draw it
        }
        // The perspective divide and the viewport map each corner to window pixels: with viewport
        // (0, 0, 800, 600), an NDC x of 0 lands at 400.
        const float x = viewport[0] + (p.x() / p.w() + 1.0f) * 0.5f * viewport[2];
        const float y = viewport[1] + (p.y() / p.w() + 1.0f) * 0.5f * viewport[3];
        minX = i == 0 ? x : std::min(minX, x);
        maxX = i == 0 ? x : std::max(maxX, x);
        minY = i == 0 ? y : std::min(minY, y);
        maxY = i == 0 ? y : std::max(maxY, y);
    }
    // The one-pixel slack on each side keeps a tile whose box only grazes the clip edge.
    return maxX + 1.0f > float(clip[0]) && minX - 1.0f < float(clip[0] + clip[2]) &&
           maxY + 1.0f > float(clip[1]) && minY - 1.0f < float(clip[1] + clip[3]);
}

}  // namespace

void TiledTexture::draw(CanvasView* view, bool navigator, bool mirrored,
                        QOpenGLVertexArrayObject* vao, float scale) {
    // Tiles that fall wholly outside the viewport, or outside the scissor box
    // while a stroke step redraws only its own area, are not drawn: they
    // would change no pixel.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLint clip[4] = {viewport[0], viewport[1], viewport[2], viewport[3]};
    // With the scissor test on, the clip is the viewport intersected with the box. Viewport (0, 0,
    // 800, 600) and box (700, 500, 200, 200) give (700, 500, 100, 100); disjoint boxes give no
    // positive size, and no tile is kept.
    if (glIsEnabled(GL_SCISSOR_TEST)) {
        GLint box[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        const GLint left = std::max(clip[0], box[0]);
        const GLint bottom = std::max(clip[1], box[1]);
        const GLint right = std::min(clip[0] + clip[2], box[0] + box[2]);
        const GLint top = std::min(clip[1] + clip[3], box[1] + box[3]);
        clip[0] = left;
        clip[1] = bottom;
        clip[2] = right - left;
        clip[3] = top - bottom;
    }
    const QMatrix4x4 matrix = navigator ? view->navigatorMvp() : view->canvasMvp();
    shown_.clear();
    for (TileTexture* tile : tiles_) {
        IntRect r = tile->sourceRect();
        // A mirrored tile is tested at its reflected place, with its edges swapped so that left
        // stays below right.
        if (mirrored) {
            r.left = width_ - tile->sourceRect().right;
            r.right = width_ - tile->sourceRect().left;
        }
        if (clip[2] > 0 && clip[3] > 0 && reaches(matrix, r, viewport, clip)) {
            shown_.append(tile);
        }
    }
    GLuint blank = 0;
    if (blank_ && blankTexture_) {
        // Sampled like the tiles (nearest); one texel reads the same
        // wherever the tile's taps fall.
        blank = blankTexture_->texture();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, blank);
        const TileTexture::Filtering f = TileTexture::filteringFor(scale);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f.minFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f.magFilter);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glEnable(GL_BLEND);
    BlitProgram* program = ProgramCache::instance()->blitProgram();
    program->bind(vao);
    for (TileTexture* tile : shown_) {
        // A tile that was never copied and has no blank texture returns false and draws nothing,
        // yet it stays in shown_.
        tile->draw(view, program, navigator, mirrored, scale, blank);
    }
    program->release();
    glDisable(GL_BLEND);
}
