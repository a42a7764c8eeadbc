/*
 * One tile of a tiled canvas: its own RenderTexture holds the sourceRect_ part of a larger source
 * texture. render copies that part into the tile through the tile's framebuffer and the blit
 * program, then marks the mipmaps stale. draw later blits the tile to the canvas or navigator at
 * sourceRect_, building mipmaps only when a zoom below 0.5 asks for them. place moves a reused
 * tile to a new rectangle and area without touching its texture, so the tile shows its old pixels
 * until render runs again.
 */
#include "engine/canvas/tile_texture.h"

#include <QOpenGLContext>
#include <QRect>

#include "engine/canvas/canvas_view.h"
#include "engine/render/programs/blit_program.h"
#include "engine/render/render_texture.h"

namespace {

// The view's quads take a QRect's right and bottom as they are.
QRect edgesOf(const IntRect& r) {
    return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
}

}  // namespace

TileTexture::Filtering TileTexture::filteringFor(float scale) {
    Filtering f;
    // Below half scale a shrunken tile reads from mipmaps; otherwise the Filtering defaults are
    // kept.
    if (scale < 0.5f) {
        f.minFilter = GL_LINEAR_MIPMAP_NEAREST;
        f.magFilter = GL_NEAREST;
        f.mipmaps = true;
    }
    return f;
}

TileTexture::TileTexture(int width, int height, const IntRect& sourceRect, int areaWidth,
                         int areaHeight)
    : width_(width),
      height_(height),
      texture_(std::make_unique<RenderTexture>(width, height)),
      sourceRect_(sourceRect),
      areaHeight_(areaHeight),
      areaWidth_(areaWidth) {
    initializeOpenGLFunctions();
}

TileTexture::~TileTexture() = default;

void TileTexture::place(const IntRect& sourceRect, int areaWidth, int areaHeight) {
    sourceRect_ = sourceRect;
    areaWidth_ = areaWidth;
    areaHeight_ = areaHeight;
}

void TileTexture::render(CanvasView* view, BlitProgram* program, GLuint sourceTexture,
                         int sourceWidth, int sourceHeight) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_->texture());
    // The tile's own filters go back to nearest before it becomes the render target, undoing the
    // mipmap filter that draw may have set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, texture_->framebuffer());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_->texture(),
                           0);
    float texCoords[12];
    const float* t =
        view->rectTexCoords(edgesOf(sourceRect_), float(sourceWidth), float(sourceHeight));
    // Copied out because rectTexCoords returns the view's shared buffer, which the next such call
    // overwrites.
    std::copy(t, t + 12, texCoords);
    const float* positions = view->rectVertices(QRect(QPoint(0, 0), QPoint(width_, height_)));
    glViewport(0, 0, width_, height_);
    // Canvas rows run down from the tile's top, as in the canvas texture.
    QMatrix4x4 matrix;
    matrix.ortho(0.0f, float(width_), 0.0f, float(height_), -1.0f, 1.0f);
    matrix.translate(0.0f, float(height_), 0.0f);
    matrix.scale(1.0f, -1.0f, 1.0f);
    program->setMvpMatrix(matrix)
        ->setSrcImage(sourceTexture)
        ->setOpacity(1.0f)
        ->setBlitType(0)
        ->setInPosition(positions, 18)
        ->setInTexcoord(texCoords, 12)
        ->setUseBotColor(false)
        ->setNeedAA(false)
        ->setScal(1.0f)
        ->setNeedBorderAA(false)
        ->setSrcImgSize(float(sourceWidth), float(sourceHeight))
        ->setHighQuality(false);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    // Detaching the tile and restoring the current context's default framebuffer sends the next
    // draw to the screen; without a context it falls back to 0.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    QOpenGLContext* context = QOpenGLContext::currentContext();
    glBindFramebuffer(GL_FRAMEBUFFER, context ? context->defaultFramebufferObject() : 0);
    mipmapsStale_ = true;
}

bool TileTexture::draw(CanvasView* view, BlitProgram* program, bool navigator, bool mirrored,
                       float scale) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_->texture());
    const Filtering f = filteringFor(scale);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f.minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f.magFilter);
    if (f.mipmaps) {
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, 0.0f);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD, float(kMaxMipLevel));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, kMaxMipLevel);
        // Mipmaps are rebuilt only after a render since the last build. A tile that was never
        // rendered returns false at small scales, but at scale 0.5 and above it is drawn anyway.
        if (mipmapsStale_) {
            glGenerateMipmap(GL_TEXTURE_2D);
            mipmapsBuilt_ = true;
            mipmapsStale_ = false;
        } else if (!mipmapsBuilt_) {
            // Never copied: nothing to show, and no mipmaps to show it from.
            glBindTexture(GL_TEXTURE_2D, 0);
            return false;
        }
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    const QMatrix4x4 matrix = navigator ? view->navigatorMvp() : view->canvasMvp();
    IntRect r = sourceRect_;
    if (mirrored) {
        // Mirroring reflects the edges across the area: an area width of 1000 and a tile at 0..512
        // give left 1000 and right 488, a quad reversed left to right.
        r.left = areaWidth_ - sourceRect_.left;
        r.right = areaWidth_ - sourceRect_.right;
    }
    float positions[18];
    const float* v = view->rectVertices(edgesOf(r));
    std::copy(v, v + 18, positions);
    program->setMvpMatrix(matrix)
        ->setSrcImage(texture_->texture())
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
