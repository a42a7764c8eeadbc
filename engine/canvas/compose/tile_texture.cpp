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

TileTexture::Filtering TileTexture::filteringFor(float scale) {
    Filtering f;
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

void TileTexture::render(int sourceHeight) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_->texture());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Tile row k is source GL row (sourceHeight - bottom) + k, as in the
    // canvas texture.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, sourceRect_.left, sourceHeight - sourceRect_.bottom,
                        width_, height_);
    glBindTexture(GL_TEXTURE_2D, 0);
    mipmapsStale_ = true;
}

bool TileTexture::prepare(float scale) {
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
    return true;
}

bool TileTexture::draw(CanvasView* view, BlitProgram* program, bool navigator, bool mirrored,
                       float scale) {
    if (!prepare(scale)) {
        return false;
    }
    const QMatrix4x4 matrix = navigator ? view->navigatorMvp() : view->canvasMvp();
    IntRect r = sourceRect_;
    if (mirrored) {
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
