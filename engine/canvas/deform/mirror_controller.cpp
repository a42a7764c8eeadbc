/*
 * Drives the symmetry guide, whose type, section count and centre live in a MirrorInfo record.
 * mirrorPoint gives the k-th mirrored copy of a canvas point: type 1 reflects y, type 2 reflects
 * x, type 3 gives both reflections and their combination, and type 4 rotates by sections.
 * mirrorRects turns a dirty rectangle into the rectangles its copies touch, or into a single union
 * when that is cheaper. Pointer calls drag the centre handle, or for type 4 a rotate handle that
 * turns the axes. updateGeometry recomputes the guide lines in shader units and the two handle
 * quads.
 */
#include "engine/canvas/deform/mirror_controller.h"

#include <QOpenGLContext>
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/canvas/deform/handle_quads.h"
#include "engine/canvas/deform/signed_angle.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/record_validators.h"
#include "engine/render/render_texture.h"

namespace {

// A rounded coordinate as int32: clamped to its range, NaN as 0.
qint32 toInt(double v) {
    // NaN becomes 0, and every other value is clamped to the int32 range.
    if (!(v == v)) {
        return 0;
    }
    const double lo = double(std::numeric_limits<qint32>::min());
    const double hi = double(std::numeric_limits<qint32>::max());
    return qint32(std::max(lo, std::min(hi, v)));
}

// Clips `r` to the canvas; false (and r emptied) when no part lies on it.
bool clipToCanvas(IntRect& r, int width, int height) {
    // Requires a strict overlap, so a rectangle that only touches an edge, such as one with right
    // equal to 0, counts as off the canvas.
    if (r.left < width && r.right > 0 && r.top < height && r.bottom > 0) {
        r.left = std::max(r.left, 0);
        r.top = std::max(r.top, 0);
        r.right = std::min(r.right, width);
        r.bottom = std::min(r.bottom, height);
        return true;
    }
    r.setEmpty();
    return false;
}

qint64 areaOf(const IntRect& r) {
    // 64-bit, so that a large width times height cannot wrap.
    return r.isEmpty() ? 0 : qint64(r.width()) * qint64(r.height());
}

}  // namespace

MirrorController::MirrorController(CanvasView* view)
    : view_(view ? view : sharedCanvasView()), info_(std::make_unique<MirrorInfo>()) {
    info_->set_mirrortype(2);
    info_->set_sectioncount(6);
    info_->set_startptsection(false);
    std::copy(kHandleUnitTexCoords, kHandleUnitTexCoords + 12, unitTexCoords_);
    // Pre-sized to kMaxCopies so that mirrorRects can index any copy and reset entries in place.
    for (int i = 0; i < kMaxCopies; ++i) {
        sectionRects_.append(IntRect());
    }
    unionList_.append(IntRect());
}

MirrorController::~MirrorController() = default;

DPoint MirrorController::mirrorPoint(int type, int k, double x, double y, double cx, double cy,
                                     int sectionCount) {
    switch (type) {
        case 1:
            return DPoint(x, 2.0 * cy - y);
        case 2:
            return DPoint(2.0 * cx - x, y);
        case 3:
            // For type 3, k = 1 reflects x, k = 2 reflects y and any other k reflects both through
            // the centre.
            if (k == 1) {
                return DPoint(2.0 * cx - x, y);
            }
            if (k == 2) {
                return DPoint(x, 2.0 * cy - y);
            }
            return DPoint(2.0 * cx - x, 2.0 * cy - y);
        case 4: {
            const double d = std::hypot(x - cx, y - cy);
            // A point on the centre, or a NaN distance, maps to the centre.
            if (!(d > 0.0)) {
                return DPoint(cx, cy);
            }
            // The argument is clamped to [-1, 1] so that rounding cannot make acos return NaN. The
            // sign comes from y. For example, with n = 4, the point (cx + 10, cy) has theta 0, and
            // k = 1 gives phi = pi/2, which is (cx, cy + 10).
            double theta = std::acos(std::max(-1.0, std::min(1.0, (x - cx) / d)));
            if (!(y - cy > 0.0)) {
                theta = -theta;
            }
            const int n = validators::clampMirrorSectionCount(sectionCount);
            const double phi = theta + k * 2.0 * M_PI / n;
            return DPoint(cx + d * std::cos(phi), cy + d * std::sin(phi));
        }
        // Any other type leaves the point where it is.
        default:
            return DPoint(x, y);
    }
}

const QList<IntRect>* MirrorController::mirrorRects(const IntRect* dirty, int canvasWidth,
                                                    int canvasHeight, const MirrorInfo* info) {
    // The returned pointer refers to a member list that the next call overwrites.
    if (!info || info->mirrortype() == 0 || !dirty) {
        return nullptr;
    }
    for (IntRect& r : sectionRects_) {
        r.setEmpty();
    }
    IntRect& unionRect = unionList_[0];
    // The union starts from the dirty rectangle clipped to the canvas, and the area sum counts it.
    // The per-copy list holds only the mirrored copies.
    unionRect = *dirty;
    qint64 area = 0;
    if (clipToCanvas(unionRect, canvasWidth, canvasHeight)) {
        area = areaOf(unionRect);
    }
    const int type = info->mirrortype();
    const int sections = validators::clampMirrorSectionCount(info->sectioncount());
    // Type 3 has three copies. Type 4 has one per section besides the original. Every other type
    // has one. The count is capped by kMaxCopies.
    const int count = type == 3 ? 3 : type == 4 ? sections - 1 : 1;
    // The four corners of the unclipped dirty rectangle are mirrored, and each copy's rectangle is
    // their bounding box.
    const double corners[4][2] = {{double(dirty->left), double(dirty->top)},
                                  {double(dirty->left), double(dirty->bottom)},
                                  {double(dirty->right), double(dirty->top)},
                                  {double(dirty->right), double(dirty->bottom)}};
    for (int n = 0; n < count && n < kMaxCopies; ++n) {
        float xmin = std::numeric_limits<float>::infinity();
        float ymin = xmin;
        float xmax = -xmin;
        float ymax = -xmin;
        for (const auto& c : corners) {
            const DPoint p =
                mirrorPoint(type, n + 1, c[0], c[1], info->centerx(), info->centery(), sections);
            xmin = std::min(xmin, float(p.x));
            xmax = std::max(xmax, float(p.x));
            ymin = std::min(ymin, float(p.y));
            ymax = std::max(ymax, float(p.y));
        }
        IntRect copy(toInt(std::trunc(xmin)), toInt(std::trunc(ymin)), toInt(std::ceil(xmax)),
                     toInt(std::ceil(ymax)));
        // An empty copy is skipped and its entry stays empty.
        if (copy.isEmpty()) {
            continue;
        }
        IntRect& entry = sectionRects_[n];
        entry = copy;
        if (clipToCanvas(entry, canvasWidth, canvasHeight) && !entry.isEmpty()) {
            unionRect.unite(entry);
            area += areaOf(entry);
        }
    }
    // Copies that overlap much are cheaper to recompose as one rectangle.
    if (double(area) * 0.9 > double(areaOf(unionRect))) {
        return &unionList_;
    }
    return &sectionRects_;
}

DPoint* MirrorController::hitTest(float x, float y, float radius) {
    // Only type 4 has a rotate handle to test. The reach is the handle radius itself, a later
    // handle wins a tie, and pressedIndex_ changes only on a hit.
    const int candidates = info_->mirrortype() == 4 ? 2 : 1;
    double best = radius;
    DPoint* hit = nullptr;
    for (int i = 0; i < candidates; ++i) {
        const QPointF s = view_->mapToScreen(float(handles_[i].x), float(handles_[i].y));
        const double d = std::hypot(s.x() - x, s.y() - y);
        if (d <= best) {
            best = d;
            pressedIndex_ = i;
            hit = &handles_[i];
        }
    }
    return hit;
}

bool MirrorController::press(float x, float y) {
    if (!active_ || locked_ || info_->mirrortype() == 0) {
        return false;
    }
    pressedHandle_ = hitTest(x, y, handleRadius_);
    lastX_ = x;
    lastY_ = y;
    // The result tells the caller whether the guide took the press.
    return pressedHandle_ != nullptr;
}

bool MirrorController::move(float x, float y) {
    if (!active_ || locked_ || info_->mirrortype() == 0 || !pressedHandle_) {
        return false;
    }
    const float dx = x - lastX_;
    const float dy = y - lastY_;
    // Below the threshold the event is still claimed and the last position is kept, so small moves
    // add up until a drag starts.
    if (!dragging_ && std::sqrt(dx * dx + dy * dy) < dragThreshold_) {
        return true;
    }
    dragHandle(x, y, dx, dy);
    dragging_ = true;
    lastX_ = x;
    lastY_ = y;
    return true;
}

bool MirrorController::release() {
    if (!active_ || locked_ || info_->mirrortype() == 0) {
        return false;
    }
    // Reports whether a handle had been held.
    const bool took = pressedHandle_ != nullptr;
    pressedHandle_ = nullptr;
    pressedIndex_ = -1;
    dragging_ = false;
    return took;
}

void MirrorController::dragHandle(float x, float y, float dx, float dy) {
    // The centre moves by the widget delta, mapped back to canvas pixels, and the centre handle
    // follows it.
    if (pressedIndex_ == 0) {
        const QPointF s = view_->mapToScreen(info_->centerx(), info_->centery());
        const QPointF c = view_->mapToCanvas(float(s.x() + dx), float(s.y() + dy));
        info_->set_centerx(float(c.x()));
        info_->set_centery(float(c.y()));
        handles_[0] = DPoint(info_->centerx(), info_->centery());
    } else if (pressedIndex_ == 1 && info_->mirrortype() == 4) {
        const QPointF c = view_->mapToScreen(info_->centerx(), info_->centery());
        bool valid = false;
        // The angle is measured around the centre in widget pixels, from the last position to the
        // new one.
        const double angle = signedAngle(QPointF(lastX_, lastY_) - c, QPointF(x, y) - c, &valid);
        if (valid) {
            // The axes follow the pointer around the centre.
            axisAngle_ = float(axisAngle_ - angle * 57.295776);
        }
    }
}

void MirrorController::updateGeometry() {
    // The first call places the centre in the middle of the canvas.
    if (!centreInitialised_) {
        info_->set_centerx(view_->canvasWidth() * 0.5f);
        info_->set_centery(view_->canvasHeight() * 0.5f);
        centreInitialised_ = true;
    }
    const float vh = view_->viewportHeight();
    const float vw = view_->viewportWidth();
    const QPointF s = view_->mapToScreen(info_->centerx(), info_->centery());
    // The shader's units: the viewport height, y upward.
    const float cx = vh > 0.0f ? float(s.x()) / vh : 0.0f;
    const float cy = vh > 0.0f ? 1.0f - float(s.y()) / vh : 0.0f;
    const float rot = view_->rotation();
    int n = 2;
    float step = 180.0f;
    float base = 0.0f;
    switch (info_->mirrortype()) {
        case 4:
            // No section, no line: the earlier line values and the rotate
            // handle's place stay. Above 8 the arrays hold only 8 lines.
            n = std::min(info_->sectioncount(), kMaxLines);
            step = n > 0 ? 360.0f / float(n) : 0.0f;
            base = axisAngle_;
            break;
        case 2:
            base = 90.0f;
            break;
        case 3:
            n = 4;
            step = 90.0f;
            break;
        default:
            break;
    }
    lineCount_ = std::max(0, n);
    for (int k = 0; k < n; ++k) {
        // The view's rotation is taken off and the result wrapped into [0, 360).
        float a = std::fmod(float(k) * step + base - rot, 360.0f);
        if (a < 0.0f) {
            a += 360.0f;
        }
        // Each line is y = k * x + b through the centre, in shader units.
        lineK_[k] = std::tan(a * 0.017453292f);
        lineB_[k] = cy - lineK_[k] * cx;
        lineAngle_[k] = a;
        // The rotate handle sits on the first line, a third of the smaller viewport side from the
        // centre. Its y offset is subtracted because widget y runs downward.
        if (k == 0) {
            rotateDistance_ = std::min(vw, vh) / 3.0f;
            const double r = double(a) * 0.017453292;
            const QPointF h = view_->mapToCanvas(float(s.x() + rotateDistance_ * std::cos(r)),
                                                 float(s.y() - rotateDistance_ * std::sin(r)));
            handles_[1] = DPoint(h.x(), h.y());
        }
    }
    handles_[0] = DPoint(info_->centerx(), info_->centery());
    // Both handles are built every time, oriented from the centre outward.
    buildHandleQuads(*view_, handles_, handleKinds_, 2, info_->centerx(), info_->centery(),
                     handleRadius_, unitTexCoords_, handleQuads_, handleTexCoords_,
                     handleIndexAttr_, handleKindAttr_);
}
