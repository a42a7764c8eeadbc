// A replayed stroke, drawn part by part: the recorded points go through the
// sampler a few at a time, the dabs into the member's stroke surface, and the
// step yields until the next timer so that the stroke grows at the chosen
// speed. The sampler and the dab code are the ones live painting uses.
#include <google/protobuf/any.pb.h>

#include "engine/history/action_manager.h"
#include "engine/history/draft_data.h"
#include "engine/history/replay_manager.h"
#include "engine/history/replay_stroke_segment.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/render/paint_surface.h"

namespace {

// Shapes are drawn whole in one step from their first and last points.
bool isShapeLine(int lineType) {
    switch (lineType) {
        case DrawLine_LineType_LINE:
        case DrawLine_LineType_RECTANGLE:
        case DrawLine_LineType_ELLIPSE:
        case DrawLine_LineType_PAINT_POT:
        case DrawLine_LineType_MIX_COLOR:
            return true;
        default:
            return false;
    }
}

// Leaf strokes are drawn with drawSalixLeafStroke on the second and overlay surfaces as well. Only
// the solid kind has its overlay cleared when it finishes.
bool isLeafLine(int lineType) {
    return lineType == DrawLine_LineType_SALIXLEAF || lineType == DrawLine_LineType_SALIXLEAF_SOLID;
}

// Pressure of a one-point stroke recorded before pressures were kept.
constexpr float kFullPressure = 100.0f;
// The phase given to the sampler for the opening move of both shape and freehand strokes.
constexpr int kFirstPhase = 1;

}  // namespace

// The record is copied into line_, so the caller's DrawLine need not outlive the stroke; the brush
// pointer is kept as given. Both areas and the sampler are reset before the empty check, so
// nothing from the previous stroke remains even when this one is passed over.
void ReplayManager::beginStroke(const DrawLine& line, Brush* brush) {
    strokeRect_.setEmpty();
    lineRect_.setEmpty();
    sampler_.reset();
    pointIndex_ = stepPoints_ = 0;
    if (line.points_size() == 0 || !brush) {
        // Nothing to draw: a stroke without points reads no point 0.
        line_.reset();
        scheduleNextStep();
        return;
    }
    line_ = std::make_unique<DrawLine>(line);
    brush_ = brush;
    // The recorded seed and the brush's texture-offset flag are set before any point goes into the
    // sampler.
    sampler_.setRandomSeed(line.randomseed(), brush->usetexoffset());
    if (canvas_) {
        canvas_->setMemberStroking(memberKey_, true);
    }
    drawStrokeStep();
}

// Does nothing unless the state is Playing. A stroke timer that fires after a pause or stop
// therefore leaves pointIndex_ where it was.
void ReplayManager::continueStroke() {
    if (state_ != Playing) {
        return;
    }
    // A step of its own, from a timer: it draws, so it enters the context
    // as every step does.
    if (canvas_) {
        canvas_->enterContext();
    }
    drawStrokeStep();
    if (canvas_) {
        canvas_->leaveContext();
    }
}

// Each call feeds points until stepPoints_, which counts samples the sampler produced rather than
// recorded points, reaches pointsPerStep_. It then draws them, clamps the changed area, and either
// schedules another Stroke step or finishes the stroke.
void ReplayManager::drawStrokeStep() {
    if (!line_) {
        return;
    }
    const int n = line_->points_size();
    if (n == 0) {
        line_.reset();
        if (canvas_) {
            canvas_->setMemberStroking(memberKey_, false);
        }
        scheduleNextStep();
        return;
    }
    // strokeRect_ holds only this step's changed area, for the refresh; lineRect_ gathers the
    // whole stroke's area for filing.
    strokeRect_.setEmpty();
    PaintSurface* first =
        canvas_ ? canvas_->memberSurface(memberKey_, ReplayCanvas::StrokeSurface::First) : nullptr;
    PaintSurface* second =
        canvas_ ? canvas_->memberSurface(memberKey_, ReplayCanvas::StrokeSurface::Second) : nullptr;
    PaintSurface* overlay =
        canvas_ ? canvas_->memberSurface(memberKey_, ReplayCanvas::StrokeSurface::Overlay)
                : nullptr;
    const MirrorInfo* mirror =
        line_->has_mirror() && line_->mirror().mirrortype() != 0 ? &line_->mirror() : nullptr;
    const int lineType = line_->linetype();
    const int ver = line_->ver();
    const QString textures = draft_ ? draft_->texturesPath() : QString();

    // Adds a surface's changed area to this step's area and composes its mirrored counterpart; an
    // empty or null area adds nothing.
    auto joinChanged = [this, mirror](const IntRect* changed) {
        if (changed && !changed->isEmpty()) {
            strokeRect_.unite(*changed);
            if (canvas_) {
                canvas_->composeMirroredRegion(memberKey_, mirror, *changed, strokeRect_);
            }
        }
    };

    // A shape is redrawn whole: the sampler is reset and the first surface cleared, then one shape
    // goes from the first to the last point. pointIndex_ = n makes it finish in this same step.
    if (isShapeLine(lineType)) {
        sampler_.reset();
        if (first) {
            first->clear(nullptr, true, true);
        }
        const DrawPoint& a = line_->points(0);
        const DrawPoint& b = line_->points(n - 1);
        sampler_.moveTo(a.x(), a.y(), kFullPressure, kFirstPhase);
        sampler_.shapeTo(brush_->ver(), lineType, kFirstPhase, b.x(), b.y());
        if (first) {
            joinChanged(first->drawStroke(&sampler_, brush_, textures, 1.0f, mirror));
        }
        pointIndex_ = n;
    } else {
        // Point 0 is only a move. A one-point stroke adds a line to the same point so a dot is
        // drawn, at full pressure when the line's version is below 1.
        if (pointIndex_ == 0) {
            const int before = sampler_.count();
            const DrawPoint& p0 = line_->points(0);
            sampler_.moveTo(p0.x(), p0.y(), p0.pressure(), kFirstPhase);
            if (n == 1) {
                sampler_.lineTo(p0.x(), p0.y(), ver < 1 ? kFullPressure : p0.pressure());
            }
            pointIndex_ = 1;
            stepPoints_ += sampler_.count() - before;
        }
        // One segment can yield several samples, so a step may pass pointsPerStep_. For example,
        // with pointsPerStep_ 4, segments giving 3 and 3 samples stop the loop at 6. If the first
        // point already reached the limit, no segment is fed this step.
        while (pointIndex_ < n && stepPoints_ < pointsPerStep_) {
            const int before = sampler_.count();
            ReplaySegment::of(*line_, pointIndex_).applyTo(sampler_, ver);
            ++pointIndex_;
            stepPoints_ += sampler_.count() - before;
        }
        if (first) {
            // The leaf drawer is told whether the last point has been fed.
            if (isLeafLine(lineType)) {
                joinChanged(first->drawSalixLeafStroke(lineType, brush_, &sampler_, globalBrush_,
                                                       second, pointIndex_ >= n, overlay, mirror));
            } else {
                joinChanged(first->drawStroke(&sampler_, brush_, textures, 1.0f, mirror));
            }
        }
    }

    // The area is clamped before it joins lineRect_, so the filed area stays inside the canvas.
    if (canvas_) {
        strokeRect_ = canvas_->clampToCanvas(strokeRect_);
    }
    lineRect_.unite(strokeRect_);

    // Points remain: only this step's area is refreshed, the sample count starts again from zero,
    // and the chain goes on after nextDelay.
    if (pointIndex_ < n) {
        if (canvas_) {
            canvas_->refreshRegion(strokeRect_, memberKey_);
        }
        stepPoints_ = 0;
        schedule(Step::Stroke, nextDelay());
        return;
    }
    finishStroke(n);
}

// Reads line_'s last point, so it needs a stroke with at least one point; drawStrokeStep calls it
// only after its n == 0 check.
void ReplayManager::finishStroke(int pointCount) {
    const DrawPoint& last = line_->points(pointCount - 1);
    // Only a member already in the marker map is updated. The cursor is moved only in live mode
    // outside a team history.
    if (memberMarkers_ && memberMarkers_->contains(userId_)) {
        MemberMarker& marker = (*memberMarkers_)[userId_];
        marker.x = last.x();
        marker.y = last.y();
        marker.shown = true;
        if (liveMode_ && !teamHistory && canvas_) {
            canvas_->setMemberCursorPos(userId_, last.x(), last.y());
        }
    }
    const int lineType = line_->linetype();
    ActionFragment* entry = nullptr;
    // Strokes inside a selection deformation are filed with the compound.
    if (recordFlag() && !pendingDeformation_ && canvas_ && canvas_->history()) {
        entry = canvas_->history()->addPaintAction(memberKey_, userId_, frameId_, draft_, *line_,
                                                   &lineRect_, false);
        if (entry) {
            canvas_->storeLayerSnapshot(memberKey_, entry, lineRect_);
            canvas_->postAutoSave();
        }
    }
    // Once the stroke is drawn into the member's layer, the scratch surfaces are cleared for the
    // next stroke.
    if (canvas_) {
        canvas_->drawMemberStroke(memberKey_, brush_, lineRect_, lineType, entry);
        auto clear = [this](ReplayCanvas::StrokeSurface which) {
            if (PaintSurface* s = canvas_->memberSurface(memberKey_, which)) {
                s->clear(nullptr, true, true);
            }
        };
        clear(ReplayCanvas::StrokeSurface::First);
        clear(ReplayCanvas::StrokeSurface::Second);
        if (lineType == DrawLine_LineType_SALIXLEAF_SOLID) {
            clear(ReplayCanvas::StrokeSurface::Overlay);
        }
    }
    lineRect_.setEmpty();
    pointIndex_ = 0;
    if (canvas_) {
        canvas_->refreshRegion(strokeRect_, memberKey_);
    }
    stepPoints_ = 0;
    line_.reset();
    if (canvas_) {
        canvas_->setMemberStroking(memberKey_, false);
    }
    // Continues the record chain; every path that ends a stroke here calls it, so replay does not
    // stall.
    scheduleNextStep();
}
