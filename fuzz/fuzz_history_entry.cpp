// History entries (google.protobuf.Any) as drafts and room peers deliver them:
// unwrapped, their strokes taken out, a team batch walked, and the names and
// numbers a record carries put through the record validators.
#include <QString>
#include <cstdint>

#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/history_entry.h"
#include "engine/protobuf/record_validators.h"
#include "engine/protobuf/team_batch.h"

using namespace validators;

namespace {

// Runs a stroke's layer id, pen id, mirror section count and the pressure of each point through
// the validators. The results are thrown away, so only a crash or a sanitizer report counts as a
// finding.
void checkStroke(const DrawLine& line) {
    isSafeId(QString::fromStdString(line.layerid()));
    isSafeId(QString::fromStdString(line.penid()));
    clampMirrorSectionCount(line.mirror().sectioncount());
    for (const DrawPoint& p : line.points()) {
        clampPressure(p.pressure());
    }
}

// Puts the brush's names, its texture path and its mask image name through the validators, and
// likewise ignores what they return.
void checkBrush(const Brush& brush) {
    brushNamesAreSafe(brush);
    brushImageKind(QString::fromStdString(brush.texpath()));
    isSafeBrushImageName(QString::fromStdString(brush.masktexpath()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    google::protobuf::Any entry;
    // Input that does not parse as an Any ends the run here, so only parsed entries reach the
    // unwrapping.
    if (!entry.ParseFromArray(data, int(size))) {
        return 0;
    }
    UnwrappedEntry out;
    unwrapHistoryEntry(entry, &out);
    recordTypeName(out.type);
    isPackedDirectly(out.type);
    // The strokes are taken from the raw entry rather than from the unwrapped record, so they are
    // checked whatever type the unwrapping reported.
    for (const DrawLine& line : strokesOfEntry(entry)) {
        checkStroke(line);
    }
    switch (out.type) {
        case RecordType::BrushMsg: {
            BrushMsg msg;
            if (out.record.UnpackTo(&msg)) {
                checkBrush(msg.brush());
            }
            break;
        }
        case RecordType::MPSendMsg: {
            MPSendMsg batch;
            if (out.record.UnpackTo(&batch)) {
                DrawData doc;
                // The batch is applied to an empty document. Its brushes and nested actions are
                // then each checked once on their own, without going any deeper.
                receiveBatch(batch, &doc);
                for (const BrushMsg& msg : batch.brushmsgs()) {
                    checkBrush(msg.brush());
                }
                for (const google::protobuf::Any& action : batch.actions()) {
                    UnwrappedEntry inner;
                    unwrapHistoryEntry(action, &inner);
                }
            }
            break;
        }
        case RecordType::FilterAction: {
            FilterAction filter;
            if (out.record.UnpackTo(&filter)) {
                isSafeId(QString::fromStdString(filter.layerid()));
                FilterAction::GaussianBlurParams blur;
                FilterAction::MosaicParams mosaic;
                // The parameters are tried as blur first and then as mosaic; parameters of any
                // other type are skipped.
                if (filter.params().UnpackTo(&blur)) {
                    validators::gaussianBlurPassCount(blur.blurstep());
                } else if (filter.params().UnpackTo(&mosaic)) {
                    clampMosaicSize(mosaic.size());
                }
            }
            break;
        }
        default:
            break;
    }
    return 0;
}
