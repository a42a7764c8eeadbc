// Drawing the symmetry guide: the axis lines, then (unless locked) the
// centre handle and, in radial mode, the rotate handle.

#include <QOpenGLContext>

#include "engine/canvas/deform/handle_images.h"
#include "engine/canvas/deform/img_deformation.h"
#include "engine/canvas/deform/mirror_controller.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/render/programs/controller_program.h"
#include "engine/render/programs/mirror_program.h"
#include "engine/render/programs/program_cache.h"
#include "engine/render/render_texture.h"

// Nothing is drawn while the guide is inactive, its type is 0 (off) or no GL context is current,
// so calls outside a frame have no effect.
void MirrorController::draw(QOpenGLVertexArrayObject* vao) {
    if (!active_ || info_->mirrortype() == 0 || !QOpenGLContext::currentContext()) {
        return;
    }
    // GL functions and both handle textures are set up once, on the first draw with a context;
    // handleRadius_ stays 0 until then.
    if (!texturesLoaded_) {
        initializeOpenGLFunctions();
        commonTexture_.reset(handle_images::texture(handle_images::kCommon));
        rotateTexture_.reset(handle_images::texture(handle_images::kRotate));
        // 18 widget pixels for the 60-pixel image.
        handleRadius_ = commonTexture_ ? float(commonTexture_->width()) * 0.3f : 0.0f;
        texturesLoaded_ = true;
    }
    // Refreshes lineK_, lineB_, lineAngle_, lineCount_ and the handle quads that the uniforms
    // below read.
    updateGeometry();

    const QMatrix4x4 widget = ImgDeformation::asGeneral(view_->canvasProjection());
    MirrorProgram* lines = ProgramCache::instance()->mirrorProgram();
    lines->bind(vao);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    lines->setMvpMatrix(widget)
        ->setInPosition(view_->viewportQuad(), 18)
        ->setInTexcoord(view_->quadTexCoords(), 12)
        ->setLineB(lineB_)
        ->setLineK(lineK_)
        ->setRotAngle(lineAngle_)
        ->setLineCount(lineCount_);
    const float vh = view_->viewportHeight();
    // The centre goes to widget pixels and is divided by the viewport height, with y flipped: vh
    // 1000 and s (500, 250) give (0.5, 0.75). A zero height gives (0, 0) instead of dividing by
    // zero.
    const QPointF s = view_->mapToScreen(info_->centerx(), info_->centery());
    lines
        ->setCenterPt(vh > 0.0f ? float(s.x()) / vh : 0.0f,
                      vh > 0.0f ? 1.0f - float(s.y()) / vh : 0.0f)
        ->setMaxSideLen(devicePixelRatio_ * vh);
    // Six vertices make the two triangles of the viewport quad (18 position floats, 12 texcoord
    // floats).
    glDrawArrays(GL_TRIANGLES, 0, 6);
    lines->release();

    if (!locked_) {
        // The rotate handle is offered only in radial mode.
        const int m = info_->mirrortype() == 4 ? 2 : 1;
        ControllerProgram* handles = ProgramCache::instance()->controllerProgram();
        handles->bind(vao);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        handles->setMvpMatrix(widget)
            ->setPressIndex(pressedIndex_)
            ->setRotTex(rotateTexture_ ? rotateTexture_->texture() : 0)
            ->setCommonTex(commonTexture_ ? commonTexture_->texture() : 0)
            ->setAPtIndex(handleIndexAttr_, 6 * m)
            ->setATexType(handleKindAttr_, 6 * m)
            ->setInPosition(handleQuads_, 18 * m)
            ->setInTexcoord(handleTexCoords_, 12 * m);
        glDrawArrays(GL_TRIANGLES, 0, 6 * m);
        handles->release();
    }
    // One disable covers both passes; the handle pass re-enables blending only while it runs.
    glDisable(GL_BLEND);
}
