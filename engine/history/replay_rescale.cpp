// Bringing a draft's brushes and records to the replay scale.
#include <google/protobuf/any.pb.h>

#include <memory>

#include "engine/history/draft_data.h"
#include "engine/history/replay_manager.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/history_entry.h"

namespace {

// Brushes of this version and older carry a small width in pixels too.
constexpr int kLastVersionWithPixelSmallWidth = 7;

// Multiplies each brush's width by f. The small width is scaled only for brush versions up to
// kLastVersionWithPixelSmallWidth, since only those hold it in pixels. A draft without that brush
// data (null) is left alone.
void scaleBrushes(BrushData* data, float f) {
    if (!data) {
        return;
    }
    for (auto& entry : *data->mutable_brushinfos()) {
        Brush* b = entry.second.mutable_brush();
        b->set_width(b->width() * f);
        if (b->ver() <= kLastVersionWithPixelSmallWidth) {
            b->set_smallwidth(b->smallwidth() * f);
        }
    }
}

// Replaces each record in place with its scaled copy. Records for which scaleRecord gives null
// stay as they are: those whose type has no coordinates, and those that fail to unpack. The list
// keeps its length and order.
void scaleList(google::protobuf::RepeatedPtrField<google::protobuf::Any>* list, float f) {
    for (google::protobuf::Any& record : *list) {
        std::unique_ptr<google::protobuf::Any> scaled(ReplayManager::scaleRecord(record, f));
        if (scaled) {
            record = std::move(*scaled);
        }
    }
}

// Scales the deformation's bounds, canvas size, bmw/bmh and every point by the same factor. For
// example, with f = 2, left 10 and canvasw 800 become 20 and 1600.
void scaleDeformation(DeformationAction* d, float f) {
    DeformationParams* p = d->mutable_deforparams();
    p->set_left(p->left() * f);
    p->set_top(p->top() * f);
    p->set_right(p->right() * f);
    p->set_bottom(p->bottom() * f);
    p->set_canvasw(p->canvasw() * f);
    p->set_canvash(p->canvash() * f);
    p->set_bmw(p->bmw() * f);
    p->set_bmh(p->bmh() * f);
    for (MsgPoint& point : *d->mutable_points()) {
        point.set_x(point.x() * f);
        point.set_y(point.y() * f);
    }
}

// Returns a heap copy that the caller owns; scaleList and scaleRecord's callers hold it in a
// unique_ptr.
template <class Message>
google::protobuf::Any* packScaled(const Message& m) {
    return new google::protobuf::Any(packRecord(m));
}

// A failed unpack or an unlisted type gives null, and scaleList then keeps the record unscaled.
google::protobuf::Any* scaledCopy(const google::protobuf::Any& record, float f) {
    switch (recordTypeOf(record)) {
        // A PaintMsg only wraps another record, so the inner record is scaled through scaleRecord.
        // If the inner record has nothing to scale, the whole PaintMsg gives null and stays
        // unchanged.
        case RecordType::PaintMsg: {
            PaintMsg msg;
            if (!record.UnpackTo(&msg)) {
                return nullptr;
            }
            std::unique_ptr<google::protobuf::Any> inner(ReplayManager::scaleRecord(msg.msg(), f));
            if (!inner) {
                return nullptr;
            }
            *msg.mutable_msg() = std::move(*inner);
            return packScaled(msg);
        }
        case RecordType::DrawLine: {
            DrawLine line;
            if (!record.UnpackTo(&line)) {
                return nullptr;
            }
            for (DrawPoint& p : *line.mutable_points()) {
                p.set_x(p.x() * f);
                p.set_y(p.y() * f);
            }
            return packScaled(line);
        }
        case RecordType::PlacePhotoAction: {
            PlacePhotoAction a;
            if (!record.UnpackTo(&a)) {
                return nullptr;
            }
            a.set_left(a.left() * f);
            a.set_top(a.top() * f);
            a.set_width(a.width() * f);
            a.set_height(a.height() * f);
            return packScaled(a);
        }
        // The selection compounds carry their own record lists, which are scaled one by one. A
        // deformation compound also scales its move parameters.
        case RecordType::LayerSelectionMove: {
            LayerSelectionMove a;
            if (!record.UnpackTo(&a)) {
                return nullptr;
            }
            scaleList(a.mutable_allactions(), f);
            return packScaled(a);
        }
        case RecordType::LayerSelectionMoveV2: {
            LayerSelectionMoveV2 a;
            if (!record.UnpackTo(&a)) {
                return nullptr;
            }
            scaleList(a.mutable_allactions(), f);
            return packScaled(a);
        }
        case RecordType::LayerSelectionDeformation: {
            LayerSelectionDeformation a;
            if (!record.UnpackTo(&a)) {
                return nullptr;
            }
            scaleList(a.mutable_allactions(), f);
            scaleDeformation(a.mutable_moveparams(), f);
            return packScaled(a);
        }
        // The bounds are integers and are truncated after scaling, while x and y keep their
        // fraction. For example, minx 3 with f = 1.5 gives 4.5, which is stored as 4.
        case RecordType::PaintPotAction: {
            PaintPotAction a;
            if (!record.UnpackTo(&a)) {
                return nullptr;
            }
            a.set_x(a.x() * f);
            a.set_y(a.y() * f);
            a.set_minx(int(float(a.minx()) * f));
            a.set_miny(int(float(a.miny()) * f));
            a.set_maxx(int(float(a.maxx()) * f));
            a.set_maxy(int(float(a.maxy()) * f));
            return packScaled(a);
        }
        case RecordType::DeformationAction: {
            DeformationAction a;
            if (!record.UnpackTo(&a)) {
                return nullptr;
            }
            scaleDeformation(&a, f);
            return packScaled(a);
        }
        default:
            return nullptr;
    }
}

}  // namespace

// The result is a new heap record owned by the caller, or null when scaledCopy gives null.
google::protobuf::Any* ReplayManager::scaleRecord(const google::protobuf::Any& record, float f) {
    google::protobuf::Any* out = scaledCopy(record, f);
    if (out) {
        // The copy keeps the type URL it was written with.
        out->set_type_url(record.type_url());
    }
    return out;
}

// f is the ratio from the scale the records are at now to the target scale. For example,
// baseScale_ 1 and scale_ 0.5 halve every width and coordinate. Setting baseScale_ afterwards
// makes a repeated call use f = 1. A zero base returns before the division and leaves baseScale_
// at zero, so every later call returns too. Both the saved and the work brush and record sets are
// scaled.
void ReplayManager::rescaleDraftData() {
    if (baseScale_ == 0.0f) {
        return;
    }
    const float f = scale_ / baseScale_;
    if (draft_) {
        scaleBrushes(draft_->savedBrushData(), f);
        scaleBrushes(draft_->workBrushData(), f);
        for (DrawData* data : {draft_->savedDrawData(), draft_->workDrawData()}) {
            if (data) {
                scaleList(data->mutable_allactions(), f);
                scaleList(data->mutable_redoundoactions(), f);
            }
        }
    }
    baseScale_ = scale_;
}
