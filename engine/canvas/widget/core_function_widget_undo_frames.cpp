// Undo and redo of animation-frame records. They are stored without an
// envelope, so the step starts with frame id 0; some records name the frame
// the marker entry carries. Undo of a record whose frames it removes first
// copies those frames' maps and background flags into the record, so that a
// redo re-creates them as they were at the undo.

#include <QList>

#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/undo_step.h"
#include "engine/history/frame_list_model.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"

namespace {

// Copies a frame's current visible-layer info and background flag into any record type that has
// those two fields. It runs before a frame is removed, so a later redo rebuilds the frame as it
// stood at the undo.
template <typename Record>
void refreshFrom(const GifFrameData& frame, Record* record) {
    *record->mutable_vislayersinfo() = frame.allvislayersinfo();
    record->set_bgvisible(frame.bgvisible());
}

}  // namespace

// Returns false only for records outside the seven frame types listed below. The common step then
// still moves the entry between the lists and records the marker.
bool CoreFunctionWidget::applyFrameRecord(UndoStep& step) {
    const google::protobuf::Any& any = *step.record;
    const bool known = any.Is<AddFrameAction>() || any.Is<DeleteFrameAction>() ||
                       any.Is<DeleteFrameActions>() || any.Is<ReorderFrameAction>() ||
                       any.Is<LayerVisibleInAllFramesAction>() || any.Is<LayerToFrameAction>() ||
                       any.Is<CopyFramesAction>();
    if (!known) {
        return false;
    }
    // This is set before the frame-list check, so the common step skips the frame-layer refresh
    // and thumbnail redraw for every known frame record, even one that was not applied.
    step.frameRecord = true;
    if (!frameList_) {
        return true;
    }
    const int key = step.key;

    // Each branch unpacks into a fresh message. UnpackTo succeeds only for the type the Any holds,
    // so exactly one branch runs for a known record.
    if (AddFrameAction add; any.UnpackTo(&add)) {
        if (step.undo) {
            // The removed frame's id becomes the marker's frame. If the frame is still found, its
            // current state is re-packed into the entry first, so redo's addFrame re-creates it
            // with the layers visible at this undo.
            step.frameId = add.frameid();
            if (const GifFrameData* frame = frameById(add.frameid())) {
                refreshFrom(*frame, &add);
                step.repack(add);
            }
            deleteFrame(key, add.frameid(), add.bgvisible(), false);
            // Selection returns to the frame the added one was made from.
            setCurrentFrame(add.srcframeid());
        } else {
            addFrame(key, add.srcframeid(), add.frameid(), &add.vislayersinfo(), add.bgvisible(),
                     false);
            setCurrentFrame(add.frameid());
            step.frameId = add.frameid();
        }
    } else if (DeleteFrameAction del; any.UnpackTo(&del)) {
        if (step.undo) {
            addFrame(key, del.srcframeid(), del.frameid(), &del.vislayersinfo(), del.bgvisible(),
                     false);
            setCurrentFrame(del.frameid());
            step.frameId = del.frameid();
        } else {
            deleteFrame(key, del.frameid(), del.bgvisible(), false);
            setCurrentFrame(del.srcframeid());
        }
    } else if (DeleteFrameActions dels; any.UnpackTo(&dels)) {
        if (step.undo) {
            // The removals in reverse: each frame goes back after the frame
            // that stood before it.
            for (int i = dels.delframeacts_size() - 1; i >= 0; --i) {
                const DeleteFrameAction& del = dels.delframeacts(i);
                // Ids already in use are skipped, so a re-added frame never duplicates one. The
                // list model is filled directly, and a single data-set signal follows the whole
                // batch.
                if (isFreeFrameId(del.frameid())) {
                    frameList_->addFrame(del.srcframeid(), del.frameid(), &del.vislayersinfo(),
                                         del.bgvisible());
                }
            }
            setCurrentFrame(dels.selframeid());
            Q_EMIT notifyGifMakeViewDataSetChanged(true, true, true);
        } else {
            // Redo removes every recorded frame in one call.
            QList<int> ids;
            for (const DeleteFrameAction& del : dels.delframeacts()) {
                ids.append(del.frameid());
            }
            deleteFrames(key, -1, ids, false);
        }
    } else if (ReorderFrameAction reorder; any.UnpackTo(&reorder)) {
        // Equal indices move nothing, but the selected frame is still reported and the view is
        // still signalled. Example: src 2 and dst 5 move a frame from 2 to 5 on redo and from 5 to
        // 2 on undo.
        if (reorder.srcindex() != reorder.dstindex()) {
            if (step.undo) {
                moveFrame(key, reorder.dstindex(), reorder.srcindex(), false, false);
            } else {
                moveFrame(key, reorder.srcindex(), reorder.dstindex(), false, false);
            }
        }
        step.frameId = frameList_->selFrameId();
        Q_EMIT notifyGifMakeViewDataSetChanged(false, true, false);
    } else if (LayerVisibleInAllFramesAction all; any.UnpackTo(&all)) {
        const QList<int> ids(all.frameids().begin(), all.frameids().end());
        // Undo applies the opposite of the recorded visibility to the same frame ids.
        applyLayerVisibleInAllFrames(key, all.layerid(), ids,
                                     step.undo ? !all.visible() : all.visible(), false);
        step.frameId = frameList_->selFrameId();
    } else if (LayerToFrameAction toFrames; any.UnpackTo(&toFrames)) {
        if (step.undo) {
            LayerToFrameAction refreshed = toFrames;
            std::unique_ptr<TakenFrame> first;
            // Frames are taken out last to first. Each frame's current state goes into its own
            // entry of a copy of the record, and that copy is re-packed.
            for (int i = toFrames.frames_size() - 1; i >= 0; --i) {
                const int id = toFrames.frames(i).frameid();
                if (const GifFrameData* frame = frameById(id)) {
                    refreshFrom(*frame, refreshed.mutable_frames(i));
                }
                std::unique_ptr<TakenFrame> taken = frameList_->takeFrame(id);
                // Only the frame at index 0 is kept. Its neighbour sets the visibility outside
                // team rooms, and its previous frame id becomes the marker's frame. If that frame
                // cannot be taken, the frame id stays as it was.
                if (i == 0) {
                    first = std::move(taken);
                }
            }
            step.repack(refreshed);
            if (first) {
                if (!inTeamRoom_) {
                    applyFrameVisibility(first->neighbour);
                }
                step.frameId = first->prevFrameId;
            }
            Q_EMIT notifyGifMakeViewDataSetChanged(true, true, false);
            notifyLayerCountChanged(step.keyArg);
        } else {
            layersToFrames(key, toFrames.srcframeid(), &toFrames, false);
            Q_EMIT notifyGifMakeViewDataSetChanged(true, true, false);
            step.frameId = frameList_->selFrameId();
        }
    } else if (CopyFramesAction copy; any.UnpackTo(&copy)) {
        if (step.undo) {
            QList<int> ids;
            // Pasted frames no longer present are neither refreshed nor deleted. The background
            // flag is one per record, so the last pasted frame found decides it.
            for (CopyFrame& pasted : *copy.mutable_frames()) {
                if (const GifFrameData* frame = frameById(pasted.frameid())) {
                    *pasted.mutable_vislayersinfo() = frame->allvislayersinfo();
                    copy.set_bgvisible(frame->bgvisible());
                    ids.append(pasted.frameid());
                }
            }
            step.repack(copy);
            deleteFrames(key, copy.srcframeid(), ids, false);
        } else {
            pasteFrames(key, copy.srcframeid(), &copy, copy.bgvisible(), false);
        }
    }
    // Any known frame record ends here with true, so the caller tries no other family.
    return true;
}
