/*
 * Implements the rules every editor kind shares. setup has the kind build its points first and
 * sizes all buffers from the result. press, move and release turn pointer events into a handle
 * drag or a whole-image move, gated by the drag threshold and by shapeIsDrawable. The first
 * accepted drag step opens a snapshot, and release commits it as one undo step. flip, resetPoints,
 * undo and redo exchange whole before and after point lists and toggle the flip signs. The
 * remaining helpers map points between canvas and widget pixels and derive bounds and texture
 * coordinates.
 */
#include "engine/canvas/deform/img_deformation.h"

#include <QOpenGLContext>
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/canvas/deform/handle_quads.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "foundation/color_utils.h"
#include "foundation/screen_dpi.h"

qint32 ImgDeformation::clampedInt(double v) {
    // NaN is the only value unequal to itself. Infinities clamp like any other value, so 3e9 gives
    // 2147483647.
    if (!(v == v)) {
        return 0;
    }
    const double lo = double(std::numeric_limits<qint32>::min());
    const double hi = double(std::numeric_limits<qint32>::max());
    return qint32(std::max(lo, std::min(hi, v)));
}

ImgDeformation::ImgDeformation(CanvasView* view, QOpenGLVertexArrayObject* vao)
    : vao_(vao), view_(view) {
    // Initialises the GL functions only if a context is current. Otherwise glReady retries on each
    // later GL call.
    glReady();
}

ImgDeformation::~ImgDeformation() = default;

bool ImgDeformation::glReady() {
    if (!glInitialized_ && QOpenGLContext::currentContext()) {
        initializeOpenGLFunctions();
        glInitialized_ = true;
    }
    return glInitialized_;
}

void ImgDeformation::setup(const QMap<int, RenderTexture*>* handleTextures, float handleRadius,
                           const DeformationParams& params) {
    // Runs first so that points_, handleKinds_ and outline_ exist before the sizes below are taken
    // from them.
    buildPoints(params);
    // buildMesh returns bytes, four per float. For example, 2 triangles of 3 vertices with 3
    // floats each is 72 bytes, giving 18 floats. The base returns 0, which leaves an empty vertex
    // array, and a negative count is clamped to 0.
    vertexFloatCount_ = buildMesh(params) / 4;
    vertices_.assign(size_t(std::max(0, vertexFloatCount_)), 0.0f);
    allocLineBuffers();
    pressedIndex_ = -1;
    pressedPoint_ = nullptr;
    handleRadius_ = handleRadius;
    handleTextures_ = handleTextures;
    canvasWidth_ = params.canvasw();
    canvasHeight_ = params.canvash();
    // The drag threshold is two points converted to pixels.
    dragThreshold_ = float(ptToPx(2.0));
    dragging_ = false;
    movingAll_ = false;
    const float* color = toGlColor(0x66CCCCCCu);
    std::copy(color, color + 4, lineColor_);
    snapshotTaken_ = false;
    undoSteps_.clear();
    redoSteps_.clear();
    bounds_ = IntRect();
    // One quad per control point: 12 texture floats, 18 position floats and 6 each of index and
    // kind. buildHandleQuads writes nothing while these are too small.
    const size_t n = points_.size();
    handleTexCoords_.assign(12 * n, 0.0f);
    handleQuads_.assign(18 * n, 0.0f);
    handleIndexAttr_.assign(6 * n, 0.0f);
    handleKindAttr_.assign(6 * n, 0.0f);
}

int ImgDeformation::buildMesh(const DeformationParams&) {
    return 0;
}

void ImgDeformation::allocLineBuffers() {
    lineCount_ = int(outline_.size());
    lineFloatCount_ = 3 * lineCount_;
    lineVertices_.assign(size_t(lineFloatCount_), 0.0f);
    lineIndices_.assign(size_t(lineCount_), 0.0f);
}

QPointF ImgDeformation::screenOf(const DPoint& p) const {
    return view_->mapToScreen(float(p.x), float(p.y));
}

DPoint* ImgDeformation::hitTest(float x, float y, float radius) {
    // The search reaches 2.5 times the handle radius. Using <= lets a later point win a tie.
    // pressedIndex_ changes only on a hit.
    double best = 2.5 * double(radius);
    DPoint* hit = nullptr;
    for (size_t i = 0; i < points_.size(); ++i) {
        const QPointF s = screenOf(points_[i]);
        const double d = std::hypot(s.x() - x, s.y() - y);
        if (d <= best) {
            best = d;
            hit = &points_[i];
            pressedIndex_ = int(i);
        }
    }
    return hit;
}

void ImgDeformation::press(float x, float y) {
    // pressStartX_ and pressStartY_ keep the pressed point's canvas position as it was at the
    // press.
    pressedPoint_ = hitTest(x, y, handleRadius_);
    if (pressedPoint_) {
        pressStartX_ = pressedPoint_->x;
        pressStartY_ = pressedPoint_->y;
    } else {
        // A press anywhere off the handles moves the whole image.
        movingAll_ = true;
    }
    // Recorded in both branches, so the first move's delta is measured from the press.
    lastX_ = x;
    lastY_ = y;
}

void ImgDeformation::dragHandle(float, float, float, float) {}

void ImgDeformation::move(float x, float y) {
    const float dx = x - lastX_;
    const float dy = y - lastY_;
    if (pressedPoint_) {
        // The threshold applies only before a drag starts. Since lastX_ is not updated here, small
        // moves add up. For example, with a threshold of 4, a press at (0, 0) then a move to (3,
        // 0) does nothing, and a move to (5, 0) drags with dx = 5.
        if (!dragging_ && std::sqrt(dx * dx + dy * dy) < dragThreshold_) {
            return;
        }
        // This copy serves both to undo a refused step and as the start of the undo step.
        const std::vector<DPoint> before = points_;
        const bool wasDrawable = shapeIsDrawable();
        dragHandle(x, y, dx, dy);
        if (wasDrawable && !shapeIsDrawable()) {
            // Refused: the shape and the last position stay, so the next
            // move carries the whole distance from the last accepted one.
            points_ = before;
            return;
        }
        // Only the first accepted step stores pendingBefore_, so it holds the points as they were
        // before the whole drag.
        if (!snapshotTaken_) {
            snapshotTaken_ = true;
            pendingBefore_ = before;
        }
        dragging_ = true;
        lastX_ = x;
        lastY_ = y;
        return;
    }
    // A whole-image move has no threshold. Every point shifts by the same widget delta, and the
    // same refusal rule applies.
    if (movingAll_) {
        const std::vector<DPoint> before = points_;
        const bool wasDrawable = shapeIsDrawable();
        for (DPoint& p : points_) {
            moveByScreenDelta(p, dx, dy);
        }
        if (wasDrawable && !shapeIsDrawable()) {
            points_ = before;
            return;
        }
        if (!snapshotTaken_) {
            snapshotTaken_ = true;
            pendingBefore_ = before;
        }
    }
    lastX_ = x;
    lastY_ = y;
}

void ImgDeformation::release() {
    pressedPoint_ = nullptr;
    pressedIndex_ = -1;
    dragging_ = false;
    movingAll_ = false;
    // A press that never produced an accepted step has no open snapshot, so it commits nothing.
    commitDrag();
}

void ImgDeformation::takeSnapshot() {
    // Lets callers open a step outside a drag. It does nothing while a step is already open, so
    // the earliest state is kept.
    if (snapshotTaken_) {
        return;
    }
    snapshotTaken_ = true;
    pendingBefore_ = points_;
}

void ImgDeformation::commitDrag() {
    if (!snapshotTaken_) {
        return;
    }
    // A new step makes the redo list unreachable, so it is cleared.
    snapshotTaken_ = false;
    redoSteps_.clear();
    DeformationStep step;
    step.before = std::move(pendingBefore_);
    step.after = points_;
    undoSteps_.push_back(std::move(step));
    pendingBefore_.clear();
}

void ImgDeformation::flip(bool horizontal) {
    DeformationStep step;
    // isFlip makes undo and redo toggle the matching flip sign as well as exchange the points.
    step.isFlip = true;
    step.flipHorizontal = horizontal;
    step.before = points_;
    flipPoints(horizontal);
    if (horizontal) {
        flipX_ = -flipX_;
    } else {
        flipY_ = -flipY_;
    }
    redoSteps_.clear();
    step.after = points_;
    undoSteps_.push_back(std::move(step));
}

void ImgDeformation::resetPoints() {
    // Nothing is recorded when there are no points or the points are already the initial ones.
    if (points_.empty() || points_ == initialPoints_) {
        return;
    }
    redoSteps_.clear();
    DeformationStep step;
    step.before = points_;
    points_ = initialPoints_;
    step.after = initialPoints_;
    undoSteps_.push_back(std::move(step));
    flipX_ = 1;
    flipY_ = 1;
    // A picture placed in a mirrored view is flipped; its reset is too.
    if (view_ && view_->mirrored) {
        // This pushes a second step, so undoing a reset in a mirrored view takes two undos.
        flip(true);
    }
}

void ImgDeformation::undo() {
    if (undoSteps_.empty()) {
        return;
    }
    redoSteps_.push_back(std::move(undoSteps_.back()));
    undoSteps_.pop_back();
    const DeformationStep& step = redoSteps_.back();
    // A step whose point count no longer matches leaves the points unchanged but still moves
    // between the lists.
    if (step.before.size() == points_.size()) {
        points_ = step.before;
    }
    // Multiplying by -1 is its own inverse, so undo and redo use the same toggle.
    if (step.isFlip) {
        (step.flipHorizontal ? flipX_ : flipY_) *= -1;
    }
}

void ImgDeformation::redo() {
    if (redoSteps_.empty()) {
        return;
    }
    undoSteps_.push_back(std::move(redoSteps_.back()));
    redoSteps_.pop_back();
    const DeformationStep& step = undoSteps_.back();
    if (step.after.size() == points_.size()) {
        points_ = step.after;
    }
    if (step.isFlip) {
        (step.flipHorizontal ? flipX_ : flipY_) *= -1;
    }
}

void ImgDeformation::applyPoints(const google::protobuf::RepeatedPtrField<MsgPoint>& recorded) {
    // No undo step is recorded for recorded points.
    if (size_t(recorded.size()) != points_.size()) {
        return;
    }
    for (size_t i = 0; i < points_.size(); ++i) {
        points_[i] = DPoint(recorded.Get(int(i)).x(), recorded.Get(int(i)).y());
    }
}

void ImgDeformation::applyPoints(const std::vector<DPoint>& recorded) {
    if (recorded.size() != points_.size()) {
        return;
    }
    points_ = recorded;
}

void ImgDeformation::moveByScreenDelta(DPoint& point, float dx, float dy) {
    // The point goes to widget pixels, takes the delta there and is mapped back through the view.
    // The result is stored through DPoint::rounded.
    const QPointF s = screenOf(point);
    const QPointF c = view_->mapToCanvas(float(s.x() + dx), float(s.y() + dy));
    point = DPoint::rounded(c.x(), c.y());
}

void ImgDeformation::textureCoordinate(const DPoint& p, const DeformationParams& params,
                                       float* uv) {
    const float bmW = params.bmw();
    const float bmH = params.bmh();
    // This test also catches NaN and negative sizes.
    if (!(bmW > 0.0f) || !(bmH > 0.0f)) {
        // A record without a bitmap size has nothing to show.
        uv[0] = uv[1] = 0.0f;
        return;
    }
    // The bitmap is centred on the canvas. For a 1000 x 800 canvas and a 600 x 400 bitmap, both
    // offsets are 200. The point (500, 400) then gives u = 0.5 and v = 0.5, and the point (200,
    // 200) gives u = 0 and v = 0, stored as 1 unless reverseV is set.
    const float offX = (params.canvasw() - bmW) / 2.0f;
    const float offY = (params.canvash() - bmH) / 2.0f;
    uv[0] = (float(p.x) - offX) / bmW;
    const float v = (float(p.y) - offY) / bmH;
    uv[1] = params.reversev() ? v : 1.0f - v;
}

IntRect ImgDeformation::boundsOf(const std::vector<DPoint>& pts) {
    // With no points the result is a default IntRect.
    if (pts.empty()) {
        return IntRect();
    }
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    for (const DPoint& p : pts) {
        const double x = DPoint::single(p.x);
        const double y = DPoint::single(p.y);
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    // Minimums are floored and maximums ceiled, so fractional points are fully covered. For x
    // values 1.2 and 3.7, left is 1 and right is 4.
    return IntRect(clampedInt(std::floor(minX)), clampedInt(std::floor(minY)),
                   clampedInt(std::ceil(maxX)), clampedInt(std::ceil(maxY)));
}

void ImgDeformation::rotateAbout(DPoint& point, double cx, double cy, double sinA, double cosA) {
    const double x = point.x - cx;
    const double y = point.y - cy;
    // A standard 2D rotation about (cx, cy). The sine and cosine come in precomputed, so a caller
    // rotating several points computes them once.
    point = DPoint::rounded(cx + x * cosA - y * sinA, cy + y * cosA + x * sinA);
}

void ImgDeformation::updateVertices() {}

QMatrix4x4 ImgDeformation::asGeneral(const QMatrix4x4& m) {
    // Writing through operator() marks the matrix general, so products with
    // it take the full path whatever shape it happens to have.
    QMatrix4x4 general;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            general(row, col) = m(row, col);
        }
    }
    return general;
}

QMatrix4x4 ImgDeformation::mvpMatrix() {
    return asGeneral(view_->projectionMatrix());
}

void ImgDeformation::flipPoints(bool) {}

float ImgDeformation::centerX() {
    return 0.0f;
}

float ImgDeformation::centerY() {
    return 0.0f;
}

// The returned pointer refers to a member that the next call overwrites.
const IntRect* ImgDeformation::currentBounds() {
    bounds_ = boundsOf(points_);
    return &bounds_;
}

IntRect ImgDeformation::initialBounds() const {
    return boundsOf(initialPoints_);
}

void ImgDeformation::buildHandleQuads() {
    // Only as many handles as there are both points and kinds are built. Nothing is built before
    // setup has sized the arrays.
    const int n = int(std::min(points_.size(), handleKinds_.size()));
    if (n == 0 || handleQuads_.size() < size_t(18 * n)) {
        return;
    }
    ::buildHandleQuads(*view_, points_.data(), handleKinds_.data(), n, centerX(), centerY(),
                       handleRadius_, kHandleUnitTexCoords, handleQuads_.data(),
                       handleTexCoords_.data(), handleIndexAttr_.data(), handleKindAttr_.data());
}

void ImgDeformation::buildLineVertices() {
    // Capped by lineCount_, so an outline that grew after allocLineBuffers cannot write past the
    // line arrays. Each outline entry selects a point, whose widget position becomes one line
    // vertex numbered i.
    const int n = std::min(int(outline_.size()), lineCount_);
    for (int i = 0; i < n; ++i) {
        const QPointF s = screenOf(points_[size_t(outline_[size_t(i)])]);
        lineVertices_[size_t(3 * i)] = float(s.x());
        lineVertices_[size_t(3 * i + 1)] = float(s.y());
        lineVertices_[size_t(3 * i + 2)] = 0.0f;
        lineIndices_[size_t(i)] = float(i);
    }
}

void ImgDeformation::drawLines() {
    if (glReady()) {
        // GL_LINE_LOOP joins the last vertex back to the first.
        glDrawArrays(GL_LINE_LOOP, 0, lineCount_);
    }
}
