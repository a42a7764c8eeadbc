/*
 * Builds and receives team room batches (MPSendMsg). On the sending side, the code picks the
 * unsent history entries, collects the strokes among them, copies their brushes into BrushMsg
 * records and packs entries and brushes into one batch with a start number. On the receiving side,
 * receiveBatch numbers each incoming action from that start, checks it against the document's
 * per-member receive numbers and advances the document's transfer mark. The DrawData passed to
 * receiveBatch is changed in place, together with the results it returns.
 */
#include "engine/protobuf/team_batch.h"

#include <QDebug>
#include <limits>

// Keep this file free of X11 headers (see history_entry.h).
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"

// Returns positions, not transfer numbers, scanned in list order; once kMaxBatchEntries are
// picked, later unsent entries wait for the next call. Example: numbers {3, 5, 9, 4} with
// lastSentNumber 4 give positions 1 and 2.
QVector<int> pickBatchEntries(const QVector<int>& transferNumbers, int lastSentNumber) {
    QVector<int> picked;
    for (int i = 0; i < transferNumbers.size() && picked.size() < kMaxBatchEntries; ++i) {
        if (transferNumbers.at(i) > lastSentNumber) {
            picked.append(i);
        }
    }
    return picked;
}

// Bare and wrapped strokes both pass through unwrapHistoryEntry. Inside a
// LayerSelectionDeformation, only DrawLine entries directly in allactions are taken. Records that
// fail to parse add nothing.
std::vector<DrawLine> strokesOfEntry(const google::protobuf::Any& entry) {
    std::vector<DrawLine> strokes;
    UnwrappedEntry unwrapped;
    if (!unwrapHistoryEntry(entry, &unwrapped)) {
        return strokes;
    }
    if (unwrapped.type == RecordType::DrawLine) {
        DrawLine line;
        if (unwrapped.record.UnpackTo(&line)) {
            strokes.push_back(std::move(line));
        }
    } else if (unwrapped.type == RecordType::LayerSelectionDeformation) {
        LayerSelectionDeformation selection;
        if (unwrapped.record.UnpackTo(&selection)) {
            for (const google::protobuf::Any& action : selection.allactions()) {
                DrawLine line;
                if (recordTypeOf(action) == RecordType::DrawLine && action.UnpackTo(&line)) {
                    strokes.push_back(std::move(line));
                }
            }
        }
    }
    return strokes;
}

// `out` is cleared first so it can be reused. The brush copy differs from its source only in
// having mpSend set.
void makeBatchBrushMsg(const Brush& brush, int certificate, BrushMsg* out) {
    out->Clear();
    out->set_certificate(certificate);
    Brush* copy = out->mutable_brush();
    copy->CopyFrom(brush);
    copy->set_mpsend(true);
}

// Entries and brush messages keep the given order. The receiver numbers action i as startNumber +
// i.
void makeBatch(const std::vector<google::protobuf::Any>& entries, int startNumber,
               const std::vector<BrushMsg>& brushMsgs, MPSendMsg* out) {
    out->Clear();
    for (const google::protobuf::Any& entry : entries) {
        *out->add_actions() = entry;
    }
    out->set_startnumber(startNumber);
    for (const BrushMsg& brushMsg : brushMsgs) {
        *out->add_brushmsgs() = brushMsg;
    }
}

namespace {

// Records a room member never applies from another member: the canvas size and
// view belong to each member, and a placed picture's file only its painter has.
bool appliesInRoom(const UnwrappedEntry& unwrapped) {
    // A DeformationAction that fails to parse, or whose type is below 2, is not applied.
    switch (unwrapped.type) {
        case RecordType::ChangeCanvasSize:
        case RecordType::ScaleAction:
            return false;
        case RecordType::DeformationAction: {
            DeformationAction deformation;
            if (!unwrapped.record.UnpackTo(&deformation)) {
                return false;
            }
            return deformation.type() >= 2;
        }
        default:
            return true;
    }
}

}  // namespace

// Gives one BatchAction per action, in batch order, with index equal to the action's position.
QVector<BatchAction> receiveBatch(const MPSendMsg& batch, DrawData* doc) {
    QVector<BatchAction> result;
    result.reserve(batch.actions_size());
    auto* receiveNumbers = doc->mutable_receivenumbers();
    // Numbers are computed wide: a peer's start number near the top of the
    // 32-bit range must not wrap into numbers that were already used.
    constexpr qint64 kLargestNumber = std::numeric_limits<qint32>::max() - 1;
    for (int i = 0; i < batch.actions_size(); ++i) {
        // Example: start 2147483645 with 4 actions numbers actions 0 and 1 as 2147483645 and
        // 2147483646; action 2 exceeds the limit. The limit keeps number + 1 within int when the
        // transfer mark is set.
        const qint64 wideNumber = qint64(batch.startnumber()) + i;
        BatchAction action;
        action.index = i;
        if (wideNumber > kLargestNumber) {
            qWarning() << "team batch: transfer number" << wideNumber
                       << "out of range, rest of the batch passed over";
            // The remaining actions are marked Damaged. The break also skips the transfer mark
            // update for all of them.
            for (; i < batch.actions_size(); ++i) {
                action.index = i;
                action.disposition = BatchAction::Disposition::Damaged;
                result.append(action);
            }
            break;
        }
        const int number = int(wideNumber);
        action.number = number;

        const google::protobuf::Any& packed = batch.actions(i);
        // A bare entry carries no member key, so it is neither checked against nor recorded in the
        // receive numbers, but it still advances the transfer mark.
        if (recordTypeOf(packed) != RecordType::PaintMsg) {
            action.disposition = BatchAction::Disposition::NotPaintMsg;
        } else {
            UnwrappedEntry unwrapped;
            if (!unwrapHistoryEntry(packed, &unwrapped)) {
                action.disposition = BatchAction::Disposition::Damaged;
            } else {
                action.key = unwrapped.key;
                action.type = unwrapped.type;
                const auto known = receiveNumbers->find(unwrapped.key);
                const bool hasNumber = known != receiveNumbers->end();
                // Example: with key 7 at 12, numbers 10 and 12 are AlreadyApplied, and 13 is
                // applied and moves the key to 13. Number 0 is always applied, and the check below
                // keeps it from lowering the key's number.
                if (hasNumber && number <= known->second && number != 0) {
                    action.disposition = BatchAction::Disposition::AlreadyApplied;
                } else {
                    if (hasNumber && number == 0) {
                        qWarning() << "team batch: action 0 of member key" << unwrapped.key
                                   << "applied although the key is at" << known->second;
                    }
                    if (!hasNumber || known->second < number) {
                        (*receiveNumbers)[unwrapped.key] = number;
                    }
                    // The receive number is recorded before this decision, so actions refused here
                    // still count as received and are not taken again.
                    action.disposition = appliesInRoom(unwrapped)
                                             ? BatchAction::Disposition::Apply
                                             : BatchAction::Disposition::NotInRoom;
                }
            }
        }
        // Every numbered action, whatever its disposition, raises the mark to one past its number
        // and never lowers it. Example: a mark of 5 and number 9 give a mark of 10.
        if (doc->transfermarknumber() < number + 1) {
            doc->set_transfermarknumber(number + 1);
        }
        result.append(action);
    }
    return result;
}
