// Painting by work mode: a press starts the stroke record and the sampler,
// each move adds its newest segment to the sampler (shapes only move their
// outline), the next frame renders the dabs of all moves since the one
// before, and the release renders the rest and commits the
// stroke. Every stroke goes through the one stroke path: the sampler, the
// smoother and PaintSurface's dab and leaf passes, seeded from the record.

#include <QRandomGenerator>
#include <cmath>
#include <memory>

#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/deform/mirror_controller.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/notices/toast.h"
#include "engine/canvas/rules/paint_rules.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/draft_data.h"
#include "engine/history/frame_list_model.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/brush_record_helpers.h"
#include "engine/render/framebuffer_binding.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/stroke_sampler.h"
#include "engine/render/stroke_smoother.h"
#include "foundation/color_utils.h"
#include "foundation/screen_dpi.h"

namespace {

// These four settings live at file scope, so every widget in the process shares them. The setters
// below write them; fillBucketAt and the bucket release read the two bucket values.
bool g_bucketSampleAll = false;
double g_leafPenOpacity = 1.0;
double g_bucketOpacity = 1.0;
bool g_penNear = false;

// Modes 1, 2, 3 and 7 are treated as shapes. Their moves only redraw an outline from the first
// point to the pointer, and the shape itself renders at the release.
bool isShapeMode(int mode) {
    return mode == 1 || mode == 2 || mode == 3 || mode == 7;
}

}  // namespace

void CoreFunctionWidget::setBucketSampleAllLayers(bool on) {
    g_bucketSampleAll = on;
}

void CoreFunctionWidget::setLeafPenOpacity(double opacity) {
    g_leafPenOpacity = opacity;
}

void CoreFunctionWidget::setBucketOpacity(double opacity) {
    g_bucketOpacity = opacity;
}

void CoreFunctionWidget::setPenNear(bool near) {
    g_penNear = near;
}

bool CoreFunctionWidget::penNear() {
    return g_penNear;
}

double CoreFunctionWidget::leafPenOpacity() {
    return g_leafPenOpacity;
}

// Gives the mirror info only when a member table exists and its mirror is active, has info, and
// has a mirrortype of at least 1. In every other case it returns nullptr.
const MirrorInfo* CoreFunctionWidget::strokeMirror() const {
    const MirrorController* mirror = memberTable_ ? memberTable_->mirror : nullptr;
    if (!mirror || !mirror->active() || !mirror->info() || mirror->info()->mirrortype() < 1) {
        return nullptr;
    }
    return mirror->info();
}

// The order matters: the flags, the sampler and both surfaces are reset before the work mode is
// read, so nothing from the previous stroke leaks into this one.
void CoreFunctionWidget::beginPaintStroke(double x, double y, double pressure) {
    dabsPending_ = false;
    deferredWorkMode_ = -1;  // the mode comes from the member's state below
    sampler_->reset();
    strokeSurface_->clear(nullptr, true, true);
    scratchSurface_->clear(nullptr, true, true);
    moveCounter_ = 0;
    moved_ = false;

    // When the member has no paint state, workMode_ keeps whatever mode the previous stroke left
    // in it.
    MemberPaintState* state = memberTable_->state(localMemberKey_);
    if (state) {
        workMode_ = selectionMode_ ? state->alternateMode : state->workMode;
    }
    // Mode 6 needs no brush and no record. Setting operationState_ to 1 is enough to let
    // finishPaintStroke reach its bucket branch.
    if (workMode_ == 6) {
        operationState_ = 1;
        return;
    }
    Brush* brush = brushOf(localMemberKey_, selectionMode_, workMode_);
    if (!brush) {
        // No brush was ever set for this member: nothing to paint with.
        return;
    }
    // A brush with a custom texture or mask texture is refused inside a team room. A toast is
    // shown, and operationState_ is not set by this press.
    if (inTeamRoom_ && (isCustomTexture(*brush) || isCustomMaskTexture(*brush))) {
        showToast(QStringLiteral("多人绘画暂不支持带自定义纹理的笔刷"), this);
        return;
    }
    // Mode 5 also draws into overlaySurface_, so that surface is cleared at the press as well.
    if (workMode_ == 5 && overlaySurface_) {
        overlaySurface_->clear(nullptr, true, true);
    }

    operationState_ = 1;
    currentLine_->Clear();
    rawLine_->Clear();
    // stabilizer_ is clamped to the range 0 to kMaxLevel. At 0 no smoothing runs, and rawLine_
    // stays empty for the whole stroke.
    stabilizer_ = std::clamp(stabilizerLevel(), 0, StrokeSmoother::kMaxLevel);
    Layer* layer = currentLayerOf(localMemberKey_);
    currentLine_->set_layerid(layer ? layer->id() : std::string());
    currentLine_->set_linetype(DrawLine::LineType(workMode_));
    currentLine_->set_ver(6);
    if (const MirrorInfo* mirror = strokeMirror()) {
        *currentLine_->mutable_mirror() = *mirror;
    }
    strokeRect_.setEmpty();

    const quint64 r = QRandomGenerator::global()->generate();
    const qint32 seed = qint32((r * 2147483647ULL) >> 32);
    // The same seed goes into the record and into the sampler, so the record carries the seed that
    // its dabs were drawn with.
    currentLine_->set_randomseed(seed);
    sampler_->setRandomSeed(seed, brush->usetexoffset());

    const float p = paintrules::strokePressure(pressure, paintrules::PointKind::Press);
    const QPointF c = view_->mapToCanvas(float(x), float(y));
    DrawPoint* first = currentLine_->add_points();
    first->set_x(float(c.x()));
    first->set_y(float(c.y()));
    first->set_pressure(p);
    // With smoothing on, smoothedCount_ = -1 marks that no smoothing pass has succeeded yet.
    // rawLine_ gets a copy of the press point, so the raw and smoothed lines start from the same
    // point.
    if (stabilizer_ > 0) {
        smoothedCount_ = -1;
        *rawLine_->add_points() = *first;
    }
    sampler_->moveTo(float(c.x()), float(c.y()), p, 1);
}

// Modes 4 and 5 go through the leaf pass, which uses the outline brush, the scratch surface and
// the overlay. Every other mode goes through the dab pass. Either way the result is the changed
// rect, or null.
IntRect* CoreFunctionWidget::renderStroke(Brush* brush, bool final) {
    if (workMode_ == 4 || workMode_ == 5) {
        return strokeSurface_->drawSalixLeafStroke(
            workMode_, brush, sampler_.get(), BrushRegistry::instance()->outlineBrush(),
            scratchSurface_, final, overlaySurface_, strokeMirror());
    }
    return strokeSurface_->drawStroke(sampler_.get(), brush, QString(), 1.0f, strokeMirror());
}

void CoreFunctionWidget::continuePaintStroke(double x, double y, double pressure) {
    ++moveCounter_;
    // Only every moveDecimation_-th move is processed. For example, with moveDecimation_ = 3,
    // moves 1 and 2 only request a redraw, and move 3 is processed and resets the counter. Moves
    // made while no stroke is active also just redraw.
    if (operationState_ != 1 || moveCounter_ < moveDecimation_) {
        requestRedraw();
        return;
    }
    moveCounter_ = 0;
    moved_ = true;
    // segmentRect_ is emptied so that the compose at the end covers only this move. Shape moves
    // and deferred dab moves leave it empty.
    segmentRect_.setEmpty();

    if (workMode_ != 6) {
        Brush* brush = brushOf(localMemberKey_, selectionMode_, workMode_);
        const QPointF c = view_->mapToCanvas(float(x), float(y));
        const float cx = float(c.x());
        const float cy = float(c.y());
        if (stabilizer_ > 0) {
            // Raw points keep only x and y. The smoother derives the stored points from them.
            DrawPoint* raw = rawLine_->add_points();
            raw->set_x(cx);
            raw->set_y(cy);
        }
        lastX_ = x;
        lastY_ = y;
        // Each shape move rebuilds the sampler from the first point to the pointer. The pointer
        // point is appended with pressure 0, but the release uses only the first and last points.
        if (brush && isShapeMode(workMode_) && currentLine_->points_size() > 0) {
            // The outline follows the pointer; the shape renders at the release.
            sampler_->reset();
            strokeSurface_->clear(nullptr, true, true);
            const DrawPoint& start = currentLine_->points(0);
            sampler_->moveTo(start.x(), start.y(), 100.0f, 0);
            sampler_->shapeTo(brush->ver(), workMode_, 0, cx, cy);
            DrawPoint* point = currentLine_->add_points();
            point->set_x(cx);
            point->set_y(cy);
            point->set_pressure(0.0f);
        } else if (brush && currentLine_->points_size() > 0) {
            const DrawPoint previous = currentLine_->points(currentLine_->points_size() - 1);
            // n is the point count before the new point is added. So n == 1 marks the first move,
            // which picks the FirstMove pressure kind.
            const int n = currentLine_->points_size();
            const float p =
                paintrules::strokePressure(pressure, n == 1 ? paintrules::PointKind::FirstMove
                                                            : paintrules::PointKind::LaterMove);
            DrawPoint* point = currentLine_->add_points();
            point->set_x(cx);
            point->set_y(cy);
            point->set_pressure(p);
            // A curve is queued only from the second move on. Its control point is the previous
            // point, and it ends at the midpoint of the previous and new points. For example,
            // previous (10,10, 0.4) and new (20,30, 0.6) give an end of (15,20, 0.5).
            bool render = n > 1;
            DrawPoint control = previous;
            DrawPoint end;
            if (render && stabilizer_ <= 0) {
                end.set_x((previous.x() + cx) / 2);
                end.set_y((previous.y() + cy) / 2);
                end.set_pressure((previous.pressure() + p) / 2);
            } else if (render) {
                // The smoother rewrites currentLine_ from rawLine_, and -1 marks a failed pass.
                // The last `level` points stay provisional. For example, 8 points with level 3
                // give smoothedCount_ = 5 and k = 4, so the curve uses point 3 as its control and
                // ends midway between points 3 and 4.
                const int level =
                    paintrules::stabilizerLevelFor(stabilizer_, rawLine_->points_size());
                render = level > 0 && StrokeSmoother::smooth(false, level, currentLine_.get(),
                                                             rawLine_.get()) != -1;
                if (render) {
                    smoothedCount_ = currentLine_->points_size() - level;
                    const int k = smoothedCount_ - 1;
                    // When k is 2 the sampler is restarted at the smoothed point 0, so the first
                    // curve begins there rather than at the raw press position.
                    if (k == 2) {
                        const DrawPoint& p0 = currentLine_->points(0);
                        sampler_->moveTo(p0.x(), p0.y(), p0.pressure(), 1);
                    }
                    render = k > 1;
                    if (render) {
                        control = currentLine_->points(k - 1);
                        const DrawPoint& pk = currentLine_->points(k);
                        end.set_x((control.x() + pk.x()) / 2);
                        end.set_y((control.y() + pk.y()) / 2);
                        end.set_pressure((control.pressure() + pk.pressure()) / 2);
                    }
                }
            }
            if (render) {
                sampler_->quadTo(control.x(), control.y(), end.x(), end.y(), end.pressure(), 6);
                // Leaf modes render and compose, mirrored too, on every processed move. All other
                // modes only mark the dabs as pending.
                if (workMode_ == 4 || workMode_ == 5) {
                    if (IntRect* changed = renderStroke(brush, false)) {
                        segmentRect_ = *changed;
                    }
                    strokeRect_.unite(segmentRect_);
                    composeMirroredRegion(localMemberKey_, strokeMirror(), &segmentRect_,
                                          &strokeRect_);
                } else {
                    // A pen reports moves faster than the screen shows frames:
                    // the dabs of all moves since the last frame are drawn in
                    // one pass when the next frame is composed (or at the
                    // release). The dab walk goes on from its cursor in the
                    // sampler, so the dabs are the same as move by move.
                    dabsPending_ = true;
                }
            }
        }
    }
    // For deferred dab moves segmentRect_ is still empty here. Their region is composed by
    // drawPendingDabs instead.
    composeRegion(&segmentRect_, localMemberKey_);
    requestRedraw();
}

// The flag is cleared before the mode checks, so any pending batch is dropped when the stroke is
// inactive or in leaf or shape mode. Otherwise one render covers every curve queued since the last
// call, and its rect is composed both mirrored and direct.
void CoreFunctionWidget::drawPendingDabs() {
    if (!dabsPending_) {
        return;
    }
    dabsPending_ = false;
    if (operationState_ != 1 || workMode_ == 4 || workMode_ == 5 || isShapeMode(workMode_)) {
        return;
    }
    Brush* brush = brushOf(localMemberKey_, selectionMode_, workMode_);
    if (!brush) {
        return;
    }
    IntRect changed;
    if (IntRect* rect = renderStroke(brush, false)) {
        changed = *rect;
    }
    strokeRect_.unite(changed);
    composeMirroredRegion(localMemberKey_, strokeMirror(), &changed, &strokeRect_);
    composeRegion(&changed, localMemberKey_);
}

void CoreFunctionWidget::finishPaintStroke(double x, double y, double pressure) {
    if (operationState_ != 1) {
        return;
    }
    // Pending dabs are drawn first, so the final render continues from the sampler's cursor after
    // them.
    drawPendingDabs();
    segmentRect_.setEmpty();
    const QPointF c = view_->mapToCanvas(float(x), float(y));
    const float cx = float(c.x());
    const float cy = float(c.y());

    if (workMode_ == 6) {
        // The bucket fills only when the pointer ended within 5 pt of the press position in widget
        // coordinates, and only when bucketSeed accepts the canvas point. This branch returns
        // before submitLine.
        const double d = std::hypot(x - pressX_, y - pressY_);
        int seedX = 0;
        int seedY = 0;
        if (d <= ptToPx(5) &&
            paintrules::bucketSeed(cx, cy, canvasWidth_, canvasHeight_, &seedX, &seedY)) {
            // The fill colour is the current brush colour with its alpha set from g_bucketOpacity.
            const quint32 color = quint32(argbToAbgrWithAlpha(
                BrushRegistry::instance()->currentBrushColor(), float(g_bucketOpacity)));
            fillBucketAt(seedX, seedY, color, g_bucketSampleAll);
        }
        return;
    }
    Brush* brush = brushOf(localMemberKey_, selectionMode_, workMode_);
    if (!brush) {
        return;
    }
    // A shape needs at least one move. It is rebuilt with flag 1 from the first point to the last
    // one, then rendered with final set.
    if (isShapeMode(workMode_)) {
        if (currentLine_->points_size() <= 1) {
            return;
        }
        sampler_->reset();
        strokeSurface_->clear(nullptr, true, true);
        const DrawPoint& start = currentLine_->points(0);
        const DrawPoint& last = currentLine_->points(currentLine_->points_size() - 1);
        sampler_->moveTo(start.x(), start.y(), 100.0f, 1);
        sampler_->shapeTo(brush->ver(), workMode_, 1, last.x(), last.y());
        if (IntRect* changed = renderStroke(brush, true)) {
            segmentRect_ = *changed;
        }
    } else {
        // For a tap with no processed move, the press point takes a pressure from tapPressure and
        // gets a lineTo at its own position.
        if (currentLine_->points_size() == 1) {
            DrawPoint* tap = currentLine_->mutable_points(0);
            const float p = paintrules::tapPressure(tap->pressure(), pressure);
            tap->set_pressure(p);
            sampler_->lineTo(tap->x(), tap->y(), p);
        } else {
            DrawPoint* point = currentLine_->add_points();
            point->set_x(cx);
            point->set_y(cy);
            point->set_pressure(
                paintrules::strokePressure(pressure, paintrules::PointKind::Release));
            if (stabilizer_ > 0) {
                *rawLine_->add_points() = *point;
            }
            const int count = currentLine_->points_size();
            // quad(i) uses point i-1 as its control point. For inner points it ends at the
            // midpoint of i-1 and i, matching the move rule; for the last point it ends exactly on
            // it.
            auto quad = [&](int i) {
                const DrawPoint& a = currentLine_->points(i - 1);
                const DrawPoint& b = currentLine_->points(i);
                if (i == count - 1) {
                    sampler_->quadTo(a.x(), a.y(), b.x(), b.y(), b.pressure(), 6);
                } else {
                    sampler_->quadTo(a.x(), a.y(), (a.x() + b.x()) / 2, (a.y() + b.y()) / 2,
                                     (a.pressure() + b.pressure()) / 2, 6);
                }
            };
            // Without smoothing every earlier segment was already queued during the moves, so only
            // the closing one is left. For example, with count 5 the moves ended at the midpoint
            // of points 2 and 3, and quad(4) carries on from there to point 4.
            if (stabilizer_ <= 0) {
                quad(count - 1);
            } else {
                // The final smoothing pass covers the points that the move passes left
                // provisional.
                if (smoothedCount_ != -1 && count - smoothedCount_ - 1 > 0) {
                    StrokeSmoother::smooth(true, count - smoothedCount_ - 1, currentLine_.get(),
                                           rawLine_.get());
                }
                // If no smoothing pass succeeded during the moves, the whole line is queued from
                // point 0. Otherwise queuing continues from smoothedCount_, which is the segment
                // after the last one queued during the moves.
                if (smoothedCount_ == -1) {
                    const DrawPoint& p0 = currentLine_->points(0);
                    sampler_->moveTo(p0.x(), p0.y(), p0.pressure(), 1);
                    for (int i = 2; i < count; ++i) {
                        quad(i);
                    }
                } else {
                    for (int i = std::max(smoothedCount_, 1); i < count; ++i) {
                        quad(i);
                    }
                }
            }
        }
        if (IntRect* changed = renderStroke(brush, true)) {
            segmentRect_ = *changed;
        }
    }
    // The whole release region is merged into strokeRect_ and composed. submitLine then commits
    // the record under this work mode.
    strokeRect_.unite(segmentRect_);
    composeMirroredRegion(localMemberKey_, strokeMirror(), &segmentRect_, &strokeRect_);
    composeRegion(&segmentRect_, localMemberKey_);
    requestRedraw();
    submitLine(workMode_);
}

void CoreFunctionWidget::fillBucketAt(int seedX, int seedY, quint32 color, bool sampleAll) {
    // The live bucket: the current layer, the whole canvas, recorded.
    Layer* layer = currentLayerOf(localMemberKey_);
    // Without a frame list the fill goes to frame id 0.
    const int frameId = frameList_ ? frameList_->selFrameId() : 0;
    floodFill(nullptr, localMemberKey_, userId_, frameId, layer, seedX, seedY, 0, 0, canvasWidth_,
              canvasHeight_, color, sampleAll, true, 3, true);
}
