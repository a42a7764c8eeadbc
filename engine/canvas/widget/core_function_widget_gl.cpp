// OpenGL start-up, the nesting of context use and the redraw
// request of the canvas widget.

#include <QDebug>
#include <QOpenGLContext>
#include <QOpenGLVertexArrayObject>

#include "engine/canvas/deform/mirror_controller.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/render/driver_memory.h"

void CoreFunctionWidget::initializeGL() {
    // The layers' textures are the largest allocations of a work; made of
    // huge pages they cost a fraction of the page faults (driver_memory.h).
    driver_memory::adviseHugePages(true);
    initializeOpenGLFunctions();
    qDebug().noquote() << "CoreFunctionWidget::initializeGL@1:"
                       << (QOpenGLContext::currentContext() ? 1 : 0);
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    maxTextureSize_ = maxSize;
    qDebug().noquote() << "CoreFunctionWidget::initializeGL@2:" << maxTextureSize_;

    if (canvasKind_ == 3) {
        if (!view_) {
            view_ = new CanvasView();
            ownsView_ = true;
        }
    } else {
        view_ = sharedCanvasView();
        view_->resetView(2, true);
        view_->mirrored = false;
    }
    if (!vao_) {
        // Never created: binding it does nothing, all attribute state lives in
        // the context's default vertex array.
        vao_ = new QOpenGLVertexArrayObject();
    }
    if (!memberTable_->mirror) {
        memberTable_->mirror = new MirrorController(view_);
    }
    // The guide draws in device pixels.
    memberTable_->mirror->setDevicePixelRatio(float(devicePixelRatioF()));
}

void CoreFunctionWidget::makeCurrentNested() {
    if (nesting_.enter()) {
        makeCurrent();
    }
}

void CoreFunctionWidget::doneCurrentNested() {
    if (nesting_.leave()) {
        doneCurrent();
    }
}

void CoreFunctionWidget::requestRedraw() {
    if (!redrawThrottle_.admit(replayPlaying(), replayHeld())) {
        return;
    }
    ++updateRequests_;
    update();
}
