// Stroke commit: a finished stroke becomes a history entry with its pen id
// and brush, its before-state snapshot and its merge into the layer; then an
// autosave or, for the local painter in a team room, the room upload.

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <functional>

#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/draft_data.h"
#include "engine/history/frame_list_model.h"
#include "engine/history/member_history.h"
#include "engine/history/paint_data_helper.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/brush_record_helpers.h"
#include "engine/protobuf/pen_id.h"
#include "engine/protobuf/record_validators.h"
#include "engine/render/brush_image_paths.h"
#include "engine/render/framebuffer_binding.h"
#include "engine/render/layer.h"

namespace {

constexpr int kRoomUploadDelayMs = 500;

}  // namespace

void CoreFunctionWidget::submitLine(int type) {
    ++submittedStrokes_;
    const IntRect& r = strokeRect_;
    if (r.left >= canvasWidth_ || r.right <= 0 || r.bottom <= 0 || r.top >= canvasHeight_) {
        return;  // drawn entirely outside the canvas: no entry, no snapshot
    }
    MemberPaintState* state = memberTable_ ? memberTable_->state(localMemberKey_) : nullptr;
    const bool inSelection = state && state->inSelection;
    Layer* target = inSelection ? overlayLayer_ : currentLayerOf(localMemberKey_);
    Brush* brush = brushOf(localMemberKey_, inSelection, type);
    if (!brush || !target || !draftData_) {
        return;
    }

    const QString penId = penIdOf(*brush);
    const std::string penKey = penId.toStdString();
    BrushData* brushes = draftData_->workBrushData();
    if (brushes && brushes->brushinfos().find(penKey) == brushes->brushinfos().end()) {
        if (brush->mpsend()) {
            brush->set_mpsend(false);
        }
        draftData_->addBrushInfo(penKey, *brush);
    }
    DrawLine* line = currentLine_.get();
    line->set_penid(penKey);
    clampToCanvas(strokeRect_);

    ActionManager* manager = history();
    ActionFragment* fragment = nullptr;
    if (inSelection) {
        fragment = manager->addLocalAction(draftData_.get(), *line, strokeRect_);
    } else {
        // The stroke belongs to the frame on screen: the frame list's
        // selection. The working draft record still holds the frames as the
        // draft was opened (0 for a new one), which nothing updates.
        const int frameId = frameList_ ? frameList_->selFrameId() : 0;
        fragment = manager->addPaintAction(localMemberKey_, userId_, frameId, draftData_.get(),
                                           *line, &strokeRect_, true);
        commitHistoryEntry(fragment, true, localMemberKey_, userId_);
    }
    currentLine_->Clear();

    if (fragment) {
        storeLayerSnapshot(localMemberKey_, fragment, fragment->dataFileName(), target,
                           &strokeRect_, true);
    }
    drawMemberStroke(localMemberKey_, strokeSurface_, scratchSurface_, mergeSurface_, brush,
                     &strokeRect_, type, fragment);
    notifyNavigatorRefresh();
    copyCustomBrushImages(*brush);
}

void CoreFunctionWidget::copyCustomBrushImages(const Brush& brush) {
    struct Copy {
        bool wanted;
        QString name;
        bool shape;
    };
    const Copy copies[] = {
        {brush.useshape() && isCustomMaskTexture(brush),
         QString::fromStdString(brush.masktexpath()), true},
        {brush.usetex() && isCustomTexture(brush), QString::fromStdString(brush.texpath()), false},
    };
    for (const Copy& c : copies) {
        if (!c.wanted) {
            continue;
        }
        // Only a bare file name of the user's own folders is copied, and both
        // ends must resolve inside their folders: a name from a record never
        // reaches outside them.
        if (validators::brushImageKind(c.name) != validators::BrushImageKind::UserFile) {
            qWarning() << "brush image not copied, unsafe name:" << c.name;
            continue;
        }
        const QString texturesFolder = draftData_->texturesPath();  // created here
        const BrushImagePaths::Resolved source =
            BrushImagePaths::resolve(c.name, c.shape, QString());
        const BrushImagePaths::Resolved target =
            BrushImagePaths::resolve(c.name, c.shape, texturesFolder);
        if (!source.valid || !target.valid || texturesFolder.isEmpty()) {
            qWarning() << "brush image not copied, no folder for:" << c.name;
            continue;
        }
        auto* task = new std::function<void()>([from = source.path, to = target.path]() {
            if (QFileInfo::exists(to)) {
                return;  // an image already in the draft stays as it is
            }
            if (!QFile::copy(from, to)) {
                qWarning() << "brush image copy failed:" << from << "->" << to;
            }
        });
        PaintDataHelper::instance()->executeRunnable(history(), task);
    }
}

void CoreFunctionWidget::drawMemberStroke(int key, PaintSurface* strokeBuffer,
                                          PaintSurface* secondBuffer, PaintSurface* mergeTarget,
                                          Brush* brush, const IntRect* rect, int type,
                                          ActionFragment* fragment) {
    if (!compositor_) {
        return;
    }
    GlContextGuard guard(this);
    Layer* layer = compositor_->currentLayer(key);
    MemberPaintState* state = memberTable_ ? memberTable_->state(key) : nullptr;
    if (state && state->inSelection && state->auxLayer) {
        layer = state->auxLayer;
    }
    if (!layer) {
        return;
    }
    // The entry keeps the stroke's own rectangle: its data file holds exactly
    // that area, so widening it to the layer's painted area would make undo
    // read a file of the wrong size.
    (void)fragment;
    compositor_->mergeStroke(brush, layer, strokeBuffer, secondBuffer, mergeTarget, rect, type);
    // The merge ends on a dab framebuffer; later passes rely on the default.
    FramebufferBinding::bindDefault(this);
    composeRegion(rect, key);
    // Thumbnails hear of live, replayed and room strokes alike; a playing
    // replay holds the signal back itself.
    notifyLayerContentChanged(layer);
}

void CoreFunctionWidget::commitHistoryEntry(ActionFragment* fragment, bool flag, int key,
                                            int userId) {
    if (!fragment) {
        return;
    }
    if (!inTeamRoom_ || !flag || key != localMemberKey_ || userId != userId_) {
        postAutoSave();
        return;
    }
    history()->userRecord(localMemberKey_);
    if (uploadPending_) {
        return;  // the armed upload carries this entry too
    }
    uploadPending_ = true;
    QTimer::singleShot(kRoomUploadDelayMs, Qt::PreciseTimer, this,
                       [this]() { sendHistoryEntryToRoom(localMemberKey_); });
}

