/*
 * Draws the current brush along a fixed wave and saves PNG previews of brushes. The first resizeGL
 * with a non-empty size builds two stroke samplers from samplePoint and samplePressure, one with
 * tapered pressure and one flat, and later resizes keep them. Each paintGL replays the sampler
 * that matches the brush's pressure support onto the paint surface, then draws it over the
 * background quad into the widget's framebuffer. When onGenPreview has queued a path in pending_
 * for the current brush, drawSample also redraws the brush in a fixed black form, reads the
 * surface back and saves it.
 */
#include "engine/api/preview_brush_widget.h"

#include <QImage>
#include <QOpenGLVertexArrayObject>
#include <algorithm>
#include <cmath>

#include "engine/api/brush_pkg_manager.h"
#include "engine/api/engine_runtime.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/render/brush_registry.h"
#include "engine/render/paint_surface.h"
#include "engine/render/programs/bg_shader.h"
#include "engine/render/programs/program_cache.h"
#include "engine/render/stroke_sampler.h"
#include "engine/render/vertex_array_pool.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr quint32 kOpaqueBlack = 0xFF000000u;

}  // namespace

PreviewBrushWidget::PreviewBrushWidget(QWidget* parent)
    : QOpenGLWidget(parent),
      tapered_(std::make_unique<StrokeSampler>()),
      flat_(std::make_unique<StrokeSampler>()) {
    setAttribute(Qt::WA_DeleteOnClose, true);
    BrushPkgManager* store = BrushPkgManager::instance();
    // Preview requests only queue a path. Colour changes and runtime repaint requests just
    // schedule a repaint.
    connect(store, &BrushPkgManager::notifyGenPreview, this, &PreviewBrushWidget::onGenPreview);
    connect(store, &BrushPkgManager::brushColorChanged, this,
            static_cast<void (QWidget::*)()>(&QWidget::update));
    connect(EngineRuntime::instance(), &EngineRuntime::previewRepaintRequested, this,
            static_cast<void (QWidget::*)()>(&QWidget::update));
}

PreviewBrushWidget::~PreviewBrushWidget() {
    // The context is made current so that the surface's GL objects are freed in the context that
    // made them.
    makeCurrent();
    if (vao_) {
        vao_->deleteLater();
        vao_ = nullptr;
    }
    delete surface_;
    surface_ = nullptr;
    doneCurrent();
}

// t runs from 0 to 1 over the 60 points. x spans the width with a 15-pixel inset on each side, and
// y traces one full sine period of amplitude 12 around the middle. For example, i = 0 gives (15,
// height/2) and i = 59 gives (width-15, height/2).
QPointF PreviewBrushWidget::samplePoint(int i, double width, double height) {
    const double t = double(i) / double(kSamplePoints - 1);
    return QPointF(t * (width - 30.0) + 15.0, height / 2.0 + 12.0 * std::sin(2.0 * kPi * t));
}

float PreviewBrushWidget::samplePressure(int i, bool tapered) {
    if (!tapered) {
        return 100.0f;
    }
    // Pressure rises from 20 at i = 0 to 96 at i = 19, holds at 100 for i 20 to 40, then falls: i
    // = 41 gives 96 and i = 59 gives 24.
    if (i <= 19) {
        return float(20 + 4 * i);
    }
    if (i <= 40) {
        return 100.0f;
    }
    return float(20 + 4 * (60 - i));
}

float PreviewBrushWidget::sampleScale(float width, float maxWidth, float height) {
    const float s = std::min(width, maxWidth);
    // Only brushes wider than 65% of the height shrink. With height 100 and width 130, the scale
    // is 65/130 = 0.5; with width 50, it stays 1.
    return s > 0.65f * height ? 0.65f * height / s : 1.0f;
}

void PreviewBrushWidget::onGenPreview(const QString& brushId, const QString& savePath) {
    // The path waits in pending_ until a paint happens while this brush is current. Only then does
    // drawSample write it.
    pending_.insert(brushId, savePath);
    const Brush* brush = currentBrush();
    if (brush && QString::fromStdString(brush->id()) == brushId) {
        update();
    }
}

Brush* PreviewBrushWidget::currentBrush() const {
    BrushRegistry* registry = BrushRegistry::instance();
    return registry->memberBrush(registry->currentMemberKey());
}

void PreviewBrushWidget::initializeGL() {
    initializeOpenGLFunctions();
    view_ = sharedCanvasView();
    // The vertex array object is made only once, even if initializeGL runs again.
    if (!vao_) {
        vao_ = new QOpenGLVertexArrayObject();
    }
}

void PreviewBrushWidget::resizeGL(int w, int h) {
    if (!surface_) {
        // The surface is made on the first resize because it needs view_ and vao_ from
        // initializeGL.
        surface_ = new PaintSurface(view_, vao_, nullptr, VertexArrayPool::instance(), true);
    }
    if (built_) {
        // The samples keep the geometry of the first size.
        return;
    }
    // The samples use physical pixels: w = 200 at ratio 2 gives 400.
    const double ratio = EngineRuntime::instance()->devicePixelRatio();
    const int pw = int(w * ratio);
    const int ph = int(h * ratio);
    // Nothing is built for an empty size. built_ stays false, so a later resize tries again.
    if (pw <= 0 || ph <= 0) {
        return;
    }
    view_->setPreviewSize(pw, ph);
    glViewport(0, 0, pw, ph);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    surface_->setSize(pw, ph);
    sampleWidth_ = w * ratio;
    sampleHeight_ = h * ratio;
    buildSample(tapered_.get(), true);
    buildSample(flat_.get(), false);
    built_ = true;
}

// Smooths the wave by midpoints. The first segment is a line to the midpoint of points 0 and 1.
// Each later point becomes the control point of a quadratic ending at the next midpoint, and a
// final line reaches the last point.
void PreviewBrushWidget::buildSample(StrokeSampler* sampler, bool tapered) {
    sampler->reset();
    sampler->setCanvasBounds(int(sampleWidth_), int(sampleHeight_));
    const QPointF p0 = samplePoint(0, sampleWidth_, sampleHeight_);
    sampler->moveTo(float(p0.x()), float(p0.y()), samplePressure(0, tapered), 1);
    QPointF previous = p0;
    for (int i = 1; i < kSamplePoints; ++i) {
        const QPointF p = samplePoint(i, sampleWidth_, sampleHeight_);
        const QPointF mid = (previous + p) / 2.0;
        if (i == 1) {
            sampler->lineTo(float(mid.x()), float(mid.y()), samplePressure(i, tapered));
        } else {
            sampler->quadTo(float(previous.x()), float(previous.y()), float(mid.x()),
                            float(mid.y()), samplePressure(i, tapered), 6);
        }
        previous = p;
    }
    sampler->lineTo(float(previous.x()), float(previous.y()),
                    samplePressure(kSamplePoints - 1, tapered));
}

void PreviewBrushWidget::paintGL() {
    const double ratio = EngineRuntime::instance()->devicePixelRatio();
    glViewport(0, 0, int(width() * ratio), int(height() * ratio));
    // Until the samples exist, the widget shows only transparent pixels.
    if (!built_) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    drawSample(float(height() * ratio), true);
}

void PreviewBrushWidget::drawSample(float sampleHeight, bool toScreen) {
    // The surface is cleared before the brush check, so having no brush leaves it empty.
    surface_->clear(nullptr, true, true);
    Brush* brush = currentBrush();
    if (!brush) {
        return;
    }
    StrokeSampler* sampler = brush->supportpressure() ? tapered_.get() : flat_.get();
    // Every drawing scatters the dabs the same way.
    sampler->restart(true);
    const float scale = sampleScale(brush->width(), brush->maxwidth(), sampleHeight);
    surface_->drawStroke(sampler, brush, QString(), scale, nullptr);
    // writePreview stops here and reads the surface back itself.
    if (!toScreen) {
        return;
    }
    const double ratio = EngineRuntime::instance()->devicePixelRatio();
    // QOpenGLWidget renders into defaultFramebufferObject(), not framebuffer 0.
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    glViewport(0, 0, int(width() * ratio), int(height() * ratio));
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    BgShader* bg = ProgramCache::instance()->bgShader();
    bg->bind(vao_);
    // The unit size is a sixth of the height: 120 physical pixels gives 20.
    bg->setMvpMatrix(view_->previewProjection())
        ->setBgVisible(false)
        ->setInPosition(view_->previewQuad(), 18)
        ->setUnitSize(sampleHeight / 6.0f);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    bg->release();
    surface_->blitStrokeBuffer(brush->eraser() ? kOpaqueBlack : 0u, quint32(brush->color()),
                               brush->alpha(), brush->eraser(), brush->shapecolor(),
                               brush->useshape(), brush->hollowval() > 0);

    // This check runs after the on-screen draw, so the requested image comes from a second, black
    // drawing of the same brush.
    const QString id = QString::fromStdString(brush->id());
    const auto found = pending_.find(id);
    if (found != pending_.end()) {
        const QString path = found.value();
        pending_.erase(found);
        writePreview(path);
        // The preview drew into the surface: show the brush as it is again.
        update();
    }
}

// Temporarily forces width 120, no eraser, opaque black colour and smallwidth 1, then draws and
// restores the four values. It returns false when there is no brush or surface, the read-back
// fails, or the save fails.
bool PreviewBrushWidget::writePreview(const QString& path) {
    Brush* brush = currentBrush();
    if (!brush || !surface_) {
        return false;
    }
    const float width = brush->width();
    const bool eraser = brush->eraser();
    const int color = brush->color();
    const float smallWidth = brush->smallwidth();
    brush->set_width(120);
    brush->set_eraser(false);
    brush->set_color(int(kOpaqueBlack));
    brush->set_smallwidth(1.0f);
    drawSample(float(surface_->height()), false);
    brush->set_width(width);
    brush->set_eraser(eraser);
    brush->set_color(color);
    brush->set_smallwidth(smallWidth);

    const QSize size = surface_->scaledSize(surface_->width(), surface_->height(), false);
    // The unique_ptr<quint32[]> releases the returned array with delete[].
    std::unique_ptr<quint32[]> pixels(surface_->readPixelsScaled(size.width(), size.height(), 2));
    if (!pixels) {
        return false;
    }
    QImage image(size, QImage::Format_ARGB32);
    // Rows are copied into the image's own buffer, each one width 32-bit pixels long.
    for (int y = 0; y < size.height(); ++y) {
        std::copy(pixels.get() + qint64(y) * size.width(),
                  pixels.get() + qint64(y + 1) * size.width(),
                  reinterpret_cast<quint32*>(image.scanLine(y)));
    }
    return image.save(path, "PNG");
}
