#include "engine/canvas/view/canvas_view.h"

#include <cmath>

#include <QOpenGLContext>
#include <QVector4D>
#include <QtDebug>
#include <algorithm>
#include <new>

#include "engine/render/stroke_sampler.h"

namespace {

// Clip space for a width x height target addressed with y down.
QMatrix4x4 yDownOrtho(float width, float height) {
    QMatrix4x4 m;
    m.ortho(0.0f, width, 0.0f, height, -1.0f, 1.0f);
    m.translate(0.0f, height, 0.0f);
    m.scale(1.0f, -1.0f, 1.0f);
    return m;
}

void fillTexCoords(std::array<float, 12>& out, std::initializer_list<float> values) {
    std::copy(values.begin(), values.end(), out.begin());
}

}  // namespace

CanvasView::CanvasView() : sampler_(std::make_unique<StrokeSampler>()) {
    // Textures rendered through the projection hold the canvas's top row at
    // v = 1, so the plain set flips v.
    fillTexCoords(quadTexCoords_, {0, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0});
    fillTexCoords(mirroredTexCoords_, {1, 1, 1, 0, 0, 1, 0, 1, 1, 0, 0, 0});
    fillTexCoords(unflippedTexCoords_, {0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1});
    glReady();
}

CanvasView::~CanvasView() {
    if (framebufferId_ != 0 && glInitialized_ && QOpenGLContext::currentContext()) {
        glDeleteFramebuffers(1, &framebufferId_);
    }
}

// The arithmetic of the view needs no GL, so the functions are resolved only
// when the first GL call finds a context current.
bool CanvasView::glReady() {
    if (!QOpenGLContext::currentContext()) {
        return false;
    }
    if (!glInitialized_) {
        initializeOpenGLFunctions();
        glInitialized_ = true;
    }
    return true;
}

void CanvasView::fillQuad(Quad& quad, float l, float t, float r, float b) {
    quad = {l, t, 0, l, b, 0, r, t, 0, r, t, 0, l, b, 0, r, b, 0};
}

void CanvasView::setSizes(int canvasW, int canvasH, int viewW, int viewH, float insetX,
                          float insetY, bool forceFit) {
    // A widget or canvas without area has no fit: the ratios would divide by
    // zero and the zoom kept across resizes would stay broken afterwards.
    if (canvasW <= 0 || canvasH <= 0 || viewW <= 0 || viewH <= 0) {
        return;
    }
    canvasWidth_ = float(canvasW);
    canvasHeight_ = float(canvasH);
    viewportWidth_ = float(viewW);
    viewportHeight_ = float(viewH);
    sampler_->setCanvasBounds(canvasW, canvasH);

    fillQuad(quadVertices_, 0.0f, 0.0f, canvasWidth_, canvasHeight_);
    fillQuad(viewportQuad_, 0.0f, 0.0f, viewportWidth_, viewportHeight_);
    // The insets are the canvas's aspect margins.
    fillQuad(insetQuad_, insetX * canvasWidth_, insetY * canvasHeight_,
             (1.0f - insetX) * canvasWidth_, (1.0f - insetY) * canvasHeight_);
    fillTexCoords(insetTexCoords_,
                  {insetX, 1.0f - insetY, insetX, insetY, 1.0f - insetX, 1.0f - insetY,
                   1.0f - insetX, 1.0f - insetY, insetX, insetY, 1.0f - insetX, insetY});
    projection_ = yDownOrtho(canvasWidth_, canvasHeight_);

    if (userMatrix_.isIdentity()) {
        resetView(2, forceFit);
        return;
    }
    // The user's view survives the resize, its zoom relative to the new fit.
    const QMatrix4x4 user = userMatrix_;
    const QMatrix4x4 rotationOnly = rotationMatrix_;
    const float ratio = zoom_ / fitZoom_;
    const float rotation = rotation_;
    resetView(2, forceFit);
    userMatrix_ = user;
    rotationMatrix_ = rotationOnly;
    zoom_ *= ratio;
    scaleX_ *= ratio;
    scaleY_ *= ratio;
    rotation_ = rotation;
}

void CanvasView::resetView(int mode, bool forceFit) {
    if (canvasWidth_ <= 0.0f || canvasHeight_ <= 0.0f || viewportWidth_ <= 0.0f ||
        viewportHeight_ <= 0.0f) {
        return;
    }
    // Worked in double so that the whole-number zooms come out exact.
    const double rx = double(viewportWidth_) / canvasWidth_;
    const double ry = double(viewportHeight_) / canvasHeight_;
    double sx = 1.0;
    double sy = 1.0;
    if (forceFit || mode == 2) {
        // Fits inside the widget less 50 pixels each way, never above 1:1.
        double s = std::min((double(viewportWidth_) - 50.0) / canvasWidth_,
                            (double(viewportHeight_) - 50.0) / canvasHeight_);
        s = std::min(s, 1.0);
        if (s <= 0.0) {
            // A widget narrower than the margin: fit it without the margin
            // rather than turn the picture over with a negative zoom.
            s = std::min(std::min(rx, ry), 1.0);
        }
        sx = s / rx;
        sy = s / ry;
    } else if (mode == 1) {
        sx = 1.0 / rx;
        sy = 1.0 / ry;
    } else if (mode == 3) {
        if (rx > ry) {
            sy = rx / ry;
        } else {
            sx = ry / rx;
        }
    }
    // A scale about the canvas centre keeps the canvas centred, its corner
    // on a whole viewport pixel: half a pixel off, a picture at 1:1 would be
    // drawn with every pixel blended into its neighbour.
    const double left = std::floor((1.0 - sx) * viewportWidth_ * 0.5);
    const double top = std::floor((1.0 - sy) * viewportHeight_ * 0.5);
    baseMatrix_.setToIdentity();
    baseMatrix_.scale(float(sx), float(sy), 1.0f);
    baseMatrix_.translate(float(left / rx / sx), float(top / ry / sy), 0.0f);
    scaleX_ = float(rx * sx);
    scaleY_ = float(ry * sy);
    zoom_ = scaleX_;
    fitZoom_ = scaleX_;
    rotation_ = 0.0f;
    userMatrix_.setToIdentity();
    rotationMatrix_.setToIdentity();
}

void CanvasView::panBy(float dx, float dy) {
    // Back through the rotation and the scale, so the picture moves by
    // exactly (dx, dy) on screen whatever the zoom and rotation.
    const QVector4D d = rotationMatrix_.inverted() * QVector4D(dx, dy, 0.0f, 1.0f);
    userMatrix_.translate(d.x() / scaleX_, d.y() / scaleY_, 0.0f);
}

void CanvasView::panByNavigatorDelta(float dx, float dy) {
    const QVector4D d = navRotationMatrix_.inverted() * QVector4D(dx, dy, 0.0f, 1.0f);
    userMatrix_.translate(d.x() / navScaleX_, d.y() / navScaleY_, 0.0f);
}

void CanvasView::scaleView(float sx, float sy) {
    scaleX_ *= sx;
    scaleY_ *= sy;
    zoom_ *= sx;
    userMatrix_.scale(sx, sy, 1.0f);
}

void CanvasView::rotateView(float degrees) {
    rotation_ += degrees;
    userMatrix_.rotate(degrees, 0.0f, 0.0f, 1.0f);
    rotationMatrix_.rotate(degrees, 0.0f, 0.0f, 1.0f);
}

void CanvasView::zoomRotateAt(float cx, float cy, float factor, float panX, float panY,
                              float degrees) {
    userMatrix_.translate(cx, cy, 0.0f);
    scaleX_ *= factor;
    scaleY_ *= factor;
    zoom_ *= factor;
    rotation_ += degrees;
    userMatrix_.rotate(degrees, 0.0f, 0.0f, 1.0f);
    rotationMatrix_.rotate(degrees, 0.0f, 0.0f, 1.0f);
    userMatrix_.scale(factor, factor, 1.0f);
    userMatrix_.translate(-cx, -cy, 0.0f);
    const QVector4D d = rotationMatrix_.inverted() * QVector4D(panX, panY, 0.0f, 1.0f);
    userMatrix_.translate(d.x() / scaleX_, d.y() / scaleY_, 0.0f);
}

// Widget coordinates to unmirrored canvas coordinates. A singular view
// matrix inverts to the identity (QMatrix4x4::inverted), leaving the point
// in view units.
QMatrix4x4 CanvasView::viewToCanvas() const {
    QMatrix4x4 toViewUnits;
    toViewUnits.scale(canvasWidth_ / viewportWidth_, canvasHeight_ / viewportHeight_, 1.0f);
    return (baseMatrix_ * userMatrix_).inverted() * toViewUnits;
}

QPointF CanvasView::mapToCanvasWith(float x, float y, bool mirror) const {
    const QVector4D p = viewToCanvas() * QVector4D(x, y, 0.0f, 1.0f);
    const float px = mirror ? canvasWidth_ - p.x() : p.x();
    return QPointF(px, p.y());
}

QPointF CanvasView::mapToScreen(float x, float y) const {
    if (mirrored) {
        x = canvasWidth_ - x;
    }
    const QVector4D p = viewToCanvas().inverted() * QVector4D(x, y, 0.0f, 1.0f);
    return QPointF(p.x(), p.y());
}

QMatrix4x4 CanvasView::canvasMvp() {
    mvp_ = projection_ * baseMatrix_ * userMatrix_;
    return mvp_;
}

QMatrix4x4 CanvasView::canvasProjection() {
    mvp_ = projection_;
    mvp_.scale(canvasWidth_ / viewportWidth_, canvasHeight_ / viewportHeight_, 1.0f);
    return mvp_;
}

QMatrix4x4 CanvasView::targetProjection(int width, int height) {
    targetProjectionMatrix_ = yDownOrtho(float(width), float(height));
    return targetProjectionMatrix_;
}

void CanvasView::setTargetSize(float width, float height, bool fit) {
    targetWidth_ = width;
    targetHeight_ = height;
    fitTarget_ = fit;
    float s = 1.0f;
    // An empty target has nothing to fit; it keeps scale 1 instead of
    // dividing by zero.
    if (fitTarget_ && targetWidth_ > 0.0f && targetHeight_ > 0.0f) {
        s = canvasWidth_ / canvasHeight_ > targetWidth_ / targetHeight_
                ? canvasHeight_ / targetHeight_
                : canvasWidth_ / targetWidth_;
    }
    targetMatrix_.setToIdentity();
    targetMatrix_.scale(s, s, 1.0f);
    targetMatrix_.translate((canvasWidth_ - s * targetWidth_) * 0.5f / s,
                            (canvasHeight_ - s * targetHeight_) * 0.5f / s, 0.0f);
}

void CanvasView::mapThroughTargetMatrix(float* points, int count) const {
    if (!points || count <= 0 || count % 2 != 0) {
        return;
    }
    for (int i = 0; i < count; i += 2) {
        const QVector4D p = targetMatrix_ * QVector4D(points[i], points[i + 1], 0.0f, 1.0f);
        points[i] = p.x();
        points[i + 1] = p.y();
    }
}

GLuint CanvasView::framebuffer() {
    if (framebufferId_ == 0) {
        if (!glReady()) {
            qWarning() << "CanvasView::framebuffer called without a current OpenGL context";
            return 0;
        }
        glGenFramebuffers(1, &framebufferId_);
    }
    return framebufferId_;
}

void CanvasView::deleteFramebuffer() {
    if (framebufferId_ != 0 && glReady()) {
        glDeleteFramebuffers(1, &framebufferId_);
    }
    // Without a context the object went with it; the next call makes a new one.
    framebufferId_ = 0;
}

float* CanvasView::rectVerticesIn(const QRect& rect, int slot) {
    if (slot != 0 && slot != 1) {
        return nullptr;
    }
    fillQuad(rectVertices_[slot], float(rect.left()), float(rect.top()), float(rect.right()),
             float(rect.bottom()));
    return rectVertices_[slot].data();
}

float* CanvasView::quadVerticesFromPoints(float x1, float y1, float x2, float y2, float x3,
                                          float y3, float x4, float y4) {
    rectVertices_[0] = {x1, y1, 0, x2, y2, 0, x3, y3, 0, x3, y3, 0, x2, y2, 0, x4, y4, 0};
    return rectVertices_[0].data();
}

float* CanvasView::rectTexCoords(const QRect& rect, float width, float height) {
    const float l = float(rect.left()) / width;
    const float r = float(rect.right()) / width;
    const float t = 1.0f - float(rect.top()) / height;
    const float b = 1.0f - float(rect.bottom()) / height;
    rectTexCoords_ = {l, t, l, b, r, t, r, t, l, b, r, b};
    return rectTexCoords_.data();
}

void CanvasView::setBlendFunc(int kind, bool useDestAlpha) {
    if (!glReady()) {
        return;
    }
    // With useDestAlpha the source is weighed by the destination's alpha, so
    // the result keeps the destination's coverage.
    switch (kind) {
        case 1:  // multiply
            glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case 2:  // screen
            glBlendFunc(useDestAlpha ? GL_DST_ALPHA : GL_ONE, GL_ONE_MINUS_SRC_COLOR);
            break;
        case 3:  // linear dodge
            if (useDestAlpha) {
                glBlendFuncSeparate(GL_DST_ALPHA, GL_ONE, GL_DST_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            } else {
                glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            }
            break;
        default:  // premultiplied source-over
            glBlendFunc(useDestAlpha ? GL_DST_ALPHA : GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
    }
}

void CanvasView::setTextureFilter(GLuint texture, GLint filter) {
    if (!glReady()) {
        return;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void CanvasView::navigatorGeometry(int canvasW, int canvasH, int viewW, int viewH) {
    navCanvasWidth_ = float(canvasW);
    navCanvasHeight_ = float(canvasH);
    navViewportWidth_ = float(viewW);
    navViewportHeight_ = float(viewH);
    fillQuad(navQuad_, 0.0f, 0.0f, navCanvasWidth_, navCanvasHeight_);
    navProjection_ = yDownOrtho(navCanvasWidth_, navCanvasHeight_);
    resetNavigatorView();
}

void CanvasView::resetNavigatorView() {
    // The navigator always shows the whole picture.
    const double nrx = double(navViewportWidth_) / navCanvasWidth_;
    const double nry = double(navViewportHeight_) / navCanvasHeight_;
    double sx = 1.0;
    double sy = 1.0;
    if (nrx > nry) {
        sx = nry / nrx;
    } else {
        sy = nrx / nry;
    }
    navBaseMatrix_.setToIdentity();
    navBaseMatrix_.scale(float(sx), float(sy), 1.0f);
    navBaseMatrix_.translate(float((1.0 - sx) * navCanvasWidth_ * 0.5 / sx),
                             float((1.0 - sy) * navCanvasHeight_ * 0.5 / sy), 0.0f);
    navScaleX_ = float(nrx * sx);
    navScaleY_ = float(nry * sy);
    navZoom_ = navScaleX_;
    navUserMatrix_.setToIdentity();
    navRotationMatrix_.setToIdentity();
}

QMatrix4x4 CanvasView::navigatorMvp() {
    navMvp_ = navProjection_ * navBaseMatrix_ * navUserMatrix_;
    return navMvp_;
}

void CanvasView::setPreviewSize(int width, int height) {
    previewProjection_ = yDownOrtho(float(width), float(height));
    fillQuad(previewQuad_, 0.0f, 0.0f, float(width), float(height));
}

CanvasView* sharedCanvasView() {
    static CanvasView* const view = new CanvasView();
    return view;
}

quint32* convertRgbaRows(const quint32* pixels, int width, int height, bool flipRows,
                         bool freeSource) {
    if (!pixels || width < 0 || height < 0) {
        return nullptr;
    }
    const qint64 count = qint64(width) * height;
    if (count > (qint64(1) << 29) - 1) {
        return nullptr;
    }
    quint32* out = new (std::nothrow) quint32[size_t(count)];
    if (!out) {
        return nullptr;
    }
    for (int row = 0; row < height; ++row) {
        const quint32* src = pixels + qint64(row) * width;
        quint32* dst = out + qint64(flipRows ? height - 1 - row : row) * width;
        for (int x = 0; x < width; ++x) {
            const quint32 v = src[x];
            dst[x] = (v & 0xff00ff00u) | ((v & 0xffu) << 16) | ((v >> 16) & 0xffu);
        }
    }
    if (freeSource) {
        delete[] pixels;
    }
    return out;
}
