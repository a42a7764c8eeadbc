#pragma once

#include <QVector>
#include <vector>

#include "engine/protobuf/history_entry.h"

// Numbering of the local member's history entries for a team room, batching
// them into MPSendMsg and walking a received batch. The generated classes are
// only forward-declared here (see history_entry.h on LayerAction.pb.h).

class Brush;
class BrushMsg;
class DrawData;
class DrawLine;
class MPSendMsg;

// A send carries at most this many entries; the rest wait for the next send.
constexpr int kMaxBatchEntries = 20;

// The positions of the entries that the next send takes: in list order, those
// whose transfer number is above the number of the last entry already sent,
// at most kMaxBatchEntries.
QVector<int> pickBatchEntries(const QVector<int>& transferNumbers, int lastSentNumber);

// The strokes of an entry whose brushes must reach the room before it: the
// DrawLine of the entry, or every DrawLine among the allActions of a
// LayerSelectionDeformation entry. A PaintMsg around the record is unwrapped.
// Records that do not parse contribute nothing.
std::vector<DrawLine> strokesOfEntry(const google::protobuf::Any& entry);

// A BrushMsg of a batch: a copy of the brush marked as known to the room, under
// the pen id's number.
void makeBatchBrushMsg(const Brush& brush, int certificate, BrushMsg* out);

// Fills a batch: copies of the entries in order, the transfer number of the
// first, and the brushes travelling with it.
void makeBatch(const std::vector<google::protobuf::Any>& entries, int startNumber,
               const std::vector<BrushMsg>& brushMsgs, MPSendMsg* out);

// What a receiver does with one action of a batch.
struct BatchAction {
    enum class Disposition {
        Apply,           // hand the PaintMsg to the replay engine in team mode
        AlreadyApplied,  // its number is not above the member key's number
        NotInRoom,       // ChangeCanvasSize, ScaleAction, DeformationAction of type 0 or 1
        NotPaintMsg,     // only PaintMsg entries are applied
        Damaged,         // the PaintMsg does not parse, or its number does not fit
    };
    int index = 0;                          // position in MPSendMsg.actions
    int number = 0;                         // transfer number: startNumber + index
    int key = 0;                            // member key of the PaintMsg
    RecordType type = RecordType::Unknown;  // of the record inside the PaintMsg
    Disposition disposition = Disposition::NotPaintMsg;
};

// Walks a received batch in order and updates the document's team numbers:
// receiveNumbers[key] is raised to each PaintMsg's number (set when the key has
// none), and transferMarkNumber to each action's number plus 1 when that is
// larger. An action whose number is not above its key's number is passed over
// as applied before, except number 0, which older peers send for their first
// entry and which is applied again (and logged when the key already has a
// number). The brushes of the batch are the caller's to file.
QVector<BatchAction> receiveBatch(const MPSendMsg& batch, DrawData* doc);
