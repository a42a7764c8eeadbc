/*
 * Holds one tile of the canvas copy in a render texture of the tile's own size. render copies the
 * tile's source rectangle from whatever read framebuffer is bound into that texture, and draw
 * blits the texture, or a given blank texture instead, as a quad at the tile's canvas place.
 * copied_ links the two: render sets it and nothing clears it, and draw skips a tile without it
 * unless a blank texture is given.
 */
#include "engine/canvas/compose/tile_texture.h"

#include <QRect>

#include "engine/canvas/view/canvas_view.h"
#include "engine/render/programs/blit_program.h"
#include "engine/render/render_texture.h"

namespace {

// The view's quads take a QRect's right and bottom as they are.
QRect edgesOf(const IntRect& r) {
    return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
}

}  // namespace

TileTexture::Filtering TileTexture::filteringFor(float /*scale*/) {
    return Filtering();
}

TileTexture::TileTexture(int width, int height, const IntRect& sourceRect, int areaWidth,
                         int areaHeight)
    : width_(width),
      height_(height),
      texture_(std::make_unique<RenderTexture>(width, height)),
      sourceRect_(sourceRect),
      areaHeight_(areaHeight),
      areaWidth_(areaWidth) {
    // Resolves the GL functions for the context that is current at construction.
    initializeOpenGLFunctions();
}

TileTexture::~TileTexture() = default;

void TileTexture::place(const IntRect& sourceRect, int areaWidth, int areaHeight) {
    sourceRect_ = sourceRect;
    areaWidth_ = areaWidth;
    areaHeight_ = areaHeight;
}

void TileTexture::render(int sourceHeight) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_->texture());
    const Filtering f = filteringFor(1.0f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f.minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f.magFilter);
    // Tile row k is source GL row (sourceHeight - bottom) + k, as in the
    // canvas texture.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, sourceRect_.left, sourceHeight - sourceRect_.bottom,
                        width_, height_);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Never cleared, and place keeps it, so a reused tile still counts as copied.
    copied_ = true;
}

bool TileTexture::draw(CanvasView* view, BlitProgram* program, bool navigator, bool mirrored,
                       float scale, GLuint blank) {
    if (!copied_ && !blank) {
        return false;
    }
    // render() set the filtering, the same at every scale.
    const QMatrix4x4 matrix = navigator ? view->navigatorMvp() : view->canvasMvp();
    IntRect r = sourceRect_;
    if (mirrored) {
        // Mirroring reflects each edge across the area: area width 600 and source 0..248 give left
        // 600 and right 352, so the edges come out reversed.
        r.left = areaWidth_ - sourceRect_.left;
        r.right = areaWidth_ - sourceRect_.right;
    }
    // The 18 floats are the six vertices of the two triangles drawn below, three floats each; the
    // texcoords are six pairs.
    float positions[18];
    const float* v = view->rectVertices(edgesOf(r));
    std::copy(v, v + 18, positions);
    program->setMvpMatrix(matrix)
        ->setSrcImage(blank ? blank : texture_->texture())
        ->setOpacity(1.0f)
        ->setBlitType(0)
        ->setInPosition(positions, 18)
        ->setInTexcoord(view->quadTexCoords(), 12)
        ->setUseBotColor(false)
        ->setNeedAA(true)
        ->setScal(scale)
        ->setNeedBorderAA(false)
        ->setSrcImgSize(float(width_), float(height_))
        ->setHighQuality(true);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    return true;
}
