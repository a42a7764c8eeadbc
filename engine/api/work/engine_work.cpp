// The work facade's construction and teardown, its accessors, and attaching
// the canvas with the connections of the work's kind.

#include "engine/api/work/engine_work.h"

#include "engine/api/engine_layer.h"
#include "engine/api/work/work_rules.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/history/draft_data.h"
#include "engine/history/engine_draft.h"
#include "engine/history/frame_list_model.h"
#include "engine/history/image_draft_params.h"
#include "engine/protobuf/ExportDraftInfoModel.pb.h"
#include "engine/render/layer.h"
#include "foundation/file_utils.h"
#include "foundation/setting.h"

namespace {

// A function-local static, so the list exists from the first work's construction on. It holds only
// listed works, in the order they were constructed.
QList<EngineWork*>& workList() {
    static QList<EngineWork*> list;
    return list;
}

}  // namespace

// Read from the settings singleton on each call, so every operation carries whatever user is
// signed in at that moment.
int currentUserId() {
    return Setting::instance()->user.id;
}

// Only listed works join the list. A replay work passes `unlisted` and so never shows up in
// openWorks().
EngineWork::EngineWork(bool unlisted, QObject* parent) : QObject(parent), listed_(!unlisted) {
    if (listed_) {
        workList().append(this);
    }
}

// The checks mirror the constructor and linkDraft: the work removes only what it added and
// releases only what it still holds.
EngineWork::~EngineWork() {
    if (listed_) {
        workList().removeOne(this);
    }
    // The owner is cleared only while the draft still names this work, so a draft that another
    // work has since linked keeps that link.
    if (draft_ && draft_->ownerWork() == this) {
        draft_->setOwnerWork(nullptr);
    }
    // The listener is removed and the signals cut before any deletion, so the canvas cannot call
    // back into a work that is being destroyed.
    if (canvas_) {
        canvas_->removeTransformListener(this);
        canvas_->disconnect(this);
        // A canvas no window adopted (a failed or headless open) has no other
        // owner.
        if (!canvas_->parentWidget()) {
            delete canvas_.data();
        }
        canvas_ = nullptr;
    }
    // A replay-only document was unpacked into this folder; it is removed together with the work.
    if (!scratchFolder_.isEmpty()) {
        removePath(scratchFolder_);
    }
}

const QList<EngineWork*>& EngineWork::openWorks() {
    return workList();
}

// A null draft only clears draft_. The owner recorded in a previously linked draft is not touched
// here.
void EngineWork::linkDraft(EngineDraft* draft) {
    draft_ = draft;
    if (draft_) {
        draft_->setOwnerWork(this);
    }
}

void EngineWork::attachCanvas(ImageDraftParams& params, Kind kind) {
    // Made without a parent: the work owns the canvas until a window embeds it, which is what the
    // destructor's parentWidget() check tells apart.
    canvas_ = new CoreFunctionWidget(params, nullptr);
    // The work book embeds the canvas; closing it there must not delete it
    // under the work.
    canvas_->setAttribute(Qt::WA_DeleteOnClose, false);
    CoreFunctionWidget* c = canvas_;
    // A replay relays only its progress and completion. It registers no transform listener, so
    // viewChanged gets no updates for it.
    if (kind == Kind::Replay) {
        connect(c, &CoreFunctionWidget::replayProcessChanged, this,
                &EngineWork::playProgressChanged);
        connect(c, &CoreFunctionWidget::replayComplete, this, &EngineWork::playComplete);
        return;
    }
    // The transform listener drives viewChanged, the relay of scroll, zoom and rotation to the
    // panels.
    c->addTransformListener(this);
    connect(c, &CoreFunctionWidget::layerCountChanged, this, &EngineWork::onLayersCountChanged);
    connect(c, &CoreFunctionWidget::layerClipMaskChanged, this, &EngineWork::refreshLayers);
    connect(c, &CoreFunctionWidget::notifyActiveLayerChanged, this, &EngineWork::refreshLayers);
    connect(c, &CoreFunctionWidget::autoSaveDataChanged, this, &EngineWork::onContentChanged);
    connect(c, &CoreFunctionWidget::notifyLockLayerOpt, this, &EngineWork::onLockLayerOpt);
    // A team work returns here, so it never turns on host-reported load failures and never gets
    // the GIF or image-import signals.
    if (kind == Kind::Team) {
        connect(c, &CoreFunctionWidget::notifyGetMPHistoryData, this,
                &EngineWork::teamLoadHistoryData);
        connect(c, &CoreFunctionWidget::notifyReloadAllLayersThumb, this,
                &EngineWork::teamLoadOver);
        connect(c, &CoreFunctionWidget::bgColorChanged, this, &EngineWork::teamBgChanged);
        connect(c, &CoreFunctionWidget::bgVisibleChanged, this, &EngineWork::teamBgChanged);
        connect(c, &CoreFunctionWidget::notifyPublishWork, this, &EngineWork::canPublish);
        return;
    }
    // A room's work leaves through the room's own path; a work of a draft
    // or a document is closed by the shell when its canvas cannot load it.
    c->setHostReportsLoadFailure(true);
    connect(c, &CoreFunctionWidget::loadDraftFailed, this, &EngineWork::loadFailed);
    connect(c, &CoreFunctionWidget::checkShouldOpenGifMakeView, this, &EngineWork::gifShouldOpen);
    connect(c, &CoreFunctionWidget::notifyGifMakeViewDataSetChanged, this, &EngineWork::gifRefresh);
    connect(c, &CoreFunctionWidget::onStartPreviewGif, this, &EngineWork::gifStartPreview);
    connect(c, &CoreFunctionWidget::notifyPublishWork, this, &EngineWork::canPublish);
    connect(c, &CoreFunctionWidget::bgColorChanged, this, &EngineWork::teamBgChanged);
    connect(c, &CoreFunctionWidget::bgVisibleChanged, this, &EngineWork::teamBgChanged);
    // Only a work made from a picture relays the canvas's image import.
    if (kind == Kind::FromImage) {
        connect(c, &CoreFunctionWidget::notifyImportImage, this, &EngineWork::importImage);
    }
}

// ---- Slots ---------------------------------------------------------------------

void EngineWork::onContentChanged() {
    // Marks the draft changed when the canvas reports new autosave data; without a linked draft
    // nothing is recorded.
    if (draft_) {
        draft_->markChanged();
    }
}

void EngineWork::onLockLayerOpt(bool lock) {
    // Kept so that isLayerOptLocked() can answer without asking the canvas, then passed on to the
    // panels.
    layerOptLocked_ = lock;
    emit lockLayerOpt(lock);
}

// ---- Accessors -------------------------------------------------------------------

int EngineWork::memberKey() const {
    // 0 without a canvas. selFrameId, picCount and canvasSize likewise fall back to zero or empty
    // values.
    return canvas_ ? canvas_->localMemberKey() : 0;
}

int EngineWork::selFrameId() const {
    FrameListModel* frames = frameList();
    return frames ? frames->selFrameId() : 0;
}

QWidget* EngineWork::canvas() const {
    return canvas_.data();
}

CoreFunctionWidget* EngineWork::canvasWidget() const {
    return canvas_.data();
}

// Either source is enough. With neither a canvas nor a draft the work counts as unmodified.
bool EngineWork::isModified() const {
    if (canvas_ && canvas_->hasUnsavedChanges()) {
        return true;
    }
    return draft_ && !draft_->isSaved();
}

int EngineWork::picCount() const {
    const DraftData* data = canvas_ ? canvas_->draftData() : nullptr;
    return data ? int(data->info()->piccount()) : 0;
}

QSize EngineWork::canvasSize() const {
    return canvas_ ? QSize(canvas_->canvasWidth(), canvas_->canvasHeight()) : QSize();
}

// 300 without a canvas.
int EngineWork::ppi() const {
    return canvas_ ? canvas_->ppi() : 300;
}

quint32 EngineWork::memoryBytes() const {
    const QSize size = canvasSize();
    // The layer count is the number of members whose layer lists are cached in layerLists_, not
    // the canvas's layer total. For example, only one member's list built gives 1.
    return workrules::memoryBytes(size.width(), size.height(), layerLists_.size());
}

quint32 EngineWork::memoryBytesFor(int width, int height) const {
    return workrules::memoryBytes(width, height, layerLists_.size());
}

FrameListModel* EngineWork::frameList() const {
    return canvas_ ? canvas_->frameList() : nullptr;
}

const google::protobuf::RepeatedPtrField<GifFrameData>* EngineWork::frames() const {
    FrameListModel* list = frameList();
    // Points into the frame list model's record, so it stays valid only as long as that model
    // lives.
    return list ? &list->frames() : nullptr;
}

std::array<std::function<void()>, 16>* EngineWork::animationOps() const {
    FrameListModel* list = frameList();
    return list ? list->callbacks() : nullptr;
}
