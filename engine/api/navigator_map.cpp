/*
 * Paints a small map of the canvas on each paintGL. It clears to the panel colour, then draws a
 * background quad, then the tiled picture from navigatorSource(), then the outline of the canvas
 * view's viewport mapped into canvas space. All of this goes through the view captured in
 * initializeGL and one vertex array object shared by the three programs. Mouse presses and moves
 * are turned into pan steps on the same view, and each step emits viewAreaChanged.
 */
#include "engine/api/navigator_map.h"

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLVertexArrayObject>
#include <cmath>

#include "engine/api/engine_runtime.h"
#include "engine/canvas/compose/navigator_source.h"
#include "engine/canvas/compose/tiled_texture.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/programs/bg_shader.h"
#include "engine/render/programs/dot_line_program.h"
#include "engine/render/programs/program_cache.h"
#include "foundation/color_utils.h"

namespace {

// 0x99 / 255 is about 0.6. It is used for all four components, alpha included.
constexpr float kOutlineGrey = float(0x99) / 255.0f;

}  // namespace

NavigatorMap::NavigatorMap(QWidget* parent) : QOpenGLWidget(parent) {
    // Under Qt's rule, closing the widget also deletes it.
    setAttribute(Qt::WA_DeleteOnClose, true);
}

NavigatorMap::~NavigatorMap() {
    // vao_ exists only once initializeGL has run. The context is made current so the vertex array
    // is released where it was created.
    if (vao_) {
        makeCurrent();
        vao_->deleteLater();
        vao_ = nullptr;
        doneCurrent();
    }
}

QPointF NavigatorMap::dragDelta(QPoint last, QPoint now, bool viewFlipped) {
    // Worked example: a drag from (10, 20) to (14, 25) gives (-4, -5), or (4, -5) in a mirrored
    // view. The vertical step is always against the drag.
    const int dx = viewFlipped ? now.x() - last.x() : last.x() - now.x();
    const int dy = last.y() - now.y();
    return QPointF(dx, dy);
}

void NavigatorMap::initializeGL() {
    initializeOpenGLFunctions();
    // The view is captured once here. event() falls back to sharedCanvasView() for drags that come
    // before the first initialisation.
    view_ = sharedCanvasView();
    if (!vao_) {
        vao_ = new QOpenGLVertexArrayObject();
    }
}

void NavigatorMap::resizeGL(int w, int h) {
    defaultFramebuffer_ = defaultFramebufferObject();
    haveFramebuffer_ = true;
    // The viewport is in device pixels: a 200-pixel-wide widget at ratio 2 gives a viewport 400
    // wide.
    const double ratio = EngineRuntime::instance()->devicePixelRatio();
    glViewport(0, 0, int(w * ratio), int(h * ratio));
    glClearColor(clearColor_[0], clearColor_[1], clearColor_[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void NavigatorMap::paintGL() {
    const double ratio = EngineRuntime::instance()->devicePixelRatio();
    const int w = int(width() * ratio);
    const int h = int(height() * ratio);
    // The widget's framebuffer as it is now: it is made again when the
    // widget is (re)initialised, and an id kept from an earlier resize then
    // names a framebuffer that is no longer shown (the map stayed black).
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    glViewport(0, 0, w, h);
    glClearColor(clearColor_[0], clearColor_[1], clearColor_[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    const NavigatorSource& source = navigatorSource();
    // Until there is a tile set, a layer, a view and a non-empty size, the map shows only the
    // clear colour.
    if (!source.tiles || !source.layer || !view_ || w <= 0 || h <= 0) {
        return;
    }
    // The view gets the picture size and the map size before its navigator matrix and quad are
    // read.
    view_->navigatorGeometry(source.tiles->width(), source.tiles->height(), w, h);
    const QMatrix4x4 mvp = view_->navigatorMvp();

    BgShader* bg = ProgramCache::instance()->bgShader();
    // 18 floats are 6 vertices of x, y and z, matching the 6 vertices drawn below.
    bg->bind(vao_);
    bg->setMvpMatrix(mvp)
        ->setColor(toGlColor(CoreFunctionWidget::navigatorBackground()))
        ->setBgVisible(false)
        ->setInPosition(view_->navigatorQuadVertices(), 18)
        ->setUnitSize(20.0f);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    bg->release();

    glEnable(GL_BLEND);
    // The source colour is added whole and the destination is scaled by one minus the source
    // alpha.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const PaintSurface* picture = source.layer->surface();
    // A layer without a surface passes no texture. Afterwards the widget's framebuffer and
    // viewport are bound again, so the tiles land in the map whatever updateTiles left bound.
    source.tiles->updateTiles(view_, picture ? picture->renderTexture() : nullptr, vao_);
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    glViewport(0, 0, w, h);
    source.tiles->draw(view_, true, view_->mirrored, vao_, view_->navigatorZoom());
    drawOutline();
}

void NavigatorMap::drawOutline() {
    const float vw = view_->viewportWidth();
    const float vh = view_->viewportHeight();
    // These are the canvas widget's viewport corners in its own coordinates. mapToCanvas turns
    // them into the canvas space that the navigator matrix draws.
    const float corners[4][2] = {{0, 0}, {vw, 0}, {vw, vh}, {0, vh}};
    for (int i = 0; i < 4; ++i) {
        const QPointF c = view_->mapToCanvas(corners[i][0], corners[i][1]);
        viewportCorners_[2 * i] = c.x();
        viewportCorners_[2 * i + 1] = c.y();
        // 12 floats hold four x, y, z vertices, and frameNumbers_ gives each vertex its index 0 to
        // 3.
        frameVertices_[3 * i] = float(c.x());
        frameVertices_[3 * i + 1] = float(c.y());
        frameVertices_[3 * i + 2] = 0.0f;
    }
    // Inverting the colour under it keeps the outline visible on light and
    // dark pictures alike.
    glBlendFuncSeparate(GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                        GL_ONE_MINUS_SRC_ALPHA);
    const float grey[4] = {kOutlineGrey, kOutlineGrey, kOutlineGrey, kOutlineGrey};
    DotLineProgram* line = ProgramCache::instance()->dotLineProgram();
    line->bind(vao_);
    line->setMvpMatrix(view_->navigatorMvp())
        ->setAPosition(frameVertices_, 12)
        ->setANumber(frameNumbers_, 4)
        ->setVColor(grey)
        ->setVColor2(grey)
        ->setVDist(15.0f);
    glLineWidth(1.2f);
    glEnable(GL_LINE_SMOOTH);
    glDrawArrays(GL_LINE_LOOP, 0, 4);
    // Line width, smoothing and blending are reset after the draw, so later drawing in this
    // context does not inherit them.
    glLineWidth(1.0f);
    glDisable(GL_LINE_SMOOTH);
    line->release();
    glDisable(GL_BLEND);
}

bool NavigatorMap::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            // A press during a drag goes on to the base class.
            if (dragging_) {
                break;
            }
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint p = mouse->localPos().toPoint();
            lastX_ = p.x();
            lastY_ = p.y();
            dragging_ = 1;
            event->accept();
            return true;
        }
        case QEvent::MouseMove: {
            if (!dragging_) {
                break;
            }
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint p = mouse->localPos().toPoint();
            CanvasView* view = view_ ? view_ : sharedCanvasView();
            const QPointF d = dragDelta(QPoint(lastX_, lastY_), p, view->mirrored);
            view->panByNavigatorDelta(float(d.x()), float(d.y()));
            // The stored position moves with every event, so each pan step is the motion since the
            // previous event, not since the press.
            lastX_ = p.x();
            lastY_ = p.y();
            emit viewAreaChanged();
            event->accept();
            return true;
        }
        // A release is always consumed, even when no drag is active.
        case QEvent::MouseButtonRelease:
            if (dragging_) {
                dragging_ = 0;
                event->accept();
            }
            return true;
        default:
            break;
    }
    return QOpenGLWidget::event(event);
}
