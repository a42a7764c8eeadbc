// The drawing of an editor: the deformed image into a texture, and the
// handles and outline over the frame.

#include <QOpenGLContext>
#include <algorithm>

#include "engine/canvas/deform/img_deformation.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/render/programs/blit_program.h"
#include "engine/render/programs/controller_program.h"
#include "engine/render/programs/dot_line_program.h"
#include "engine/render/programs/program_cache.h"
#include "engine/render/render_texture.h"
#include "foundation/screen_dpi.h"

namespace {

GLuint defaultFramebuffer() {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    // With no current context, 0 is bound.
    return context ? context->defaultFramebufferObject() : 0;
}

GLuint handleTexture(const QMap<int, RenderTexture*>* textures, int kind) {
    if (!textures) {
        return 0;
    }
    // A missing map or kind gives texture 0, which leaves that handle kind without its image.
    const RenderTexture* texture = textures->value(kind, nullptr);
    return texture ? texture->texture() : 0;
}

}  // namespace

void ImgDeformation::renderInto(int width, int height, RenderTexture* target,
                                RenderTexture* source) {
    // Drawing needs both textures and a usable GL context.
    if (!target || !source || !glReady()) {
        return;
    }
    // Refreshes vertices_ before they are uploaded.
    updateVertices();
    target->clear(false, true);
    glViewport(0, 0, width, height);
    // The target's texture is attached as the colour output. It is detached again at the end and
    // the default framebuffer is rebound, so later drawing goes back to the screen.
    glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->texture(),
                           0);
    BlitProgram* p = ProgramCache::instance()->blitProgram();
    p->bind(vao_);
    glEnable(GL_BLEND);
    // A premultiplied-alpha "over" blend, matching the cleared, transparent target.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Positions are 3 floats per vertex and texture coordinates 2, so both arrays describe the
    // same vertexCount vertices.
    const int vertexCount = vertexFloatCount_ / 3;
    p->setMvpMatrix(mvpMatrix())
        ->setSrcImage(source->texture())
        ->setOpacity(1.0f)
        ->setBlitType(0)
        ->setInPosition(vertices_.data(), vertexFloatCount_)
        ->setInTexcoord(texCoords_.data(), vertexCount * 2)
        ->setUseBotColor(false)
        ->setNeedAA(true)
        ->setScal(renderScale())
        ->setNeedBorderAA(false)
        ->setSrcImgSize(float(source->width()), float(source->height()))
        ->setHighQuality(false);
    glDrawArrays(GL_TRIANGLES, 0, vertexCount);
    p->release();
    glDisable(GL_BLEND);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer());
}

void ImgDeformation::drawMesh() {
    // Drawing needs a context and at least one point.
    if (!glReady() || points_.empty()) {
        return;
    }
    // Rebuilt on every draw because the geometry is in widget pixels and follows any pan, zoom or
    // rotation of the view.
    buildHandleQuads();
    buildLineVertices();

    const QMatrix4x4 widget = asGeneral(view_->canvasProjection());
    ControllerProgram* handles = ProgramCache::instance()->controllerProgram();
    handles->bind(vao_);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const int n = int(points_.size());
    handles->setMvpMatrix(widget)
        ->setPressIndex(pressedIndex_)
        ->setScaTex(handleTexture(handleTextures_, 0))
        ->setVscaTex(handleTexture(handleTextures_, 1))
        ->setHscaTex(handleTexture(handleTextures_, 2))
        ->setRotTex(handleTexture(handleTextures_, 3))
        ->setCommonTex(handleTexture(handleTextures_, 4))
        ->setAPtIndex(handleIndexAttr_.data(), 6 * n)
        ->setATexType(handleKindAttr_.data(), 6 * n)
        ->setInPosition(handleQuads_.data(), 18 * n)
        ->setInTexcoord(handleTexCoords_.data(), 12 * n);
    // Each handle is two triangles, six vertices.
    glDrawArrays(GL_TRIANGLES, 0, 6 * n);
    handles->release();

    DotLineProgram* line = ProgramCache::instance()->dotLineProgram();
    line->bind(vao_);
    line->setMvpMatrix(widget)
        ->setAPosition(lineVertices_.data(), lineFloatCount_)
        ->setANumber(lineIndices_.data(), lineCount_)
        ->setVColor(lineColor_)
        ->setVColor2(lineColor_)
        ->setVDist(15.0f);
    // 2 points at the screen's DPI; never below one pixel (no DPI recorded yet).
    glLineWidth(std::max(1.0f, float(ptToPx(2.0))));
    // drawLines is virtual, so a kind can replace how the outline is drawn.
    drawLines();
    glLineWidth(1.0f);
    line->release();
    glDisable(GL_BLEND);
}
