// Autosave, unsaved changes and closing: the snapshot the canvas hands its
// autosave worker after every recorded change, the history collections the
// autosave and the explicit save share, and what closing does to the draft.

#include <QDebug>
#include <QFile>
#include <algorithm>

#include "engine/canvas/compose/compositor_layer_source.h"
#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/auto_save_manager.h"
#include "engine/history/auto_save_snapshot.h"
#include "engine/history/draft_data.h"
#include "engine/history/frame_list_model.h"
#include "engine/history/member_history.h"
#include "engine/history/paint_cache_manager.h"
#include "engine/history/replay_manager.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/ExportDraftInfoModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"

namespace {

bool numberLess(const ActionFragment* a, const ActionFragment* b) {
    return a->number() < b->number();
}

}  // namespace

void CoreFunctionWidget::postAutoSave() {
    if (replayManager_ && (!replayManager_->liveMode() || replayManager_->teamHistory)) {
        return;
    }
    if (saveRunning_ || !draftData_) {
        return;
    }
    AutoSaveManager* worker = autoSaveManager();
    if (!worker) {
        return;
    }
    QList<ActionFragment*> all;
    collectAllActions(&all, false);
    std::deque<ActionFragment*> transfer;
    collectTransferQueue(&transfer);
    const CompositorLayerSource layers(compositor_.get());
    // The frame list's record: its frame rate is what the snapshot brings
    // into the working record.
    std::unique_ptr<AutoSaveSnapshot> snapshot = draftData_->makeSnapshot(
        localMemberKey_, &all, nullptr, &transfer, frameList_ ? frameList_->frameData() : nullptr,
        compositor_ ? &layers : nullptr, true);
    if (snapshot) {
        worker->postSnapshot(std::move(snapshot));
    }
    emit autoSaveDataChanged();
}

void CoreFunctionWidget::collectAllActions(QList<ActionFragment*>* out, bool localOnly) {
    if (!out || !actionManager_) {
        return;
    }
    if (!localOnly) {
        const auto& members = actionManager_->members();
        for (MemberHistory* member : members) {
            out->append(member->all);
        }
        if (members.size() >= 2) {
            std::stable_sort(out->begin(), out->end(), numberLess);
        }
        return;
    }
    MemberHistory* local = actionManager_->findUserRecord(localMemberKey_);
    if (!local) {
        return;
    }
    for (ActionFragment* entry : local->all) {
        PaintMsg msg;
        if (!entry->action() || !entry->action()->UnpackTo(&msg) || msg.key() != localMemberKey_) {
            continue;
        }
        msg.set_key(0);
        auto* packed = new google::protobuf::Any();
        packed->PackFrom(msg);
        out->append(new ActionFragment(entry->number(), packed));
    }
}

void CoreFunctionWidget::collectStackActions(QList<ActionFragment*>* out) {
    if (!out || !actionManager_) {
        return;
    }
    for (MemberHistory* member : actionManager_->members()) {
        out->append(member->undo);
        out->append(member->fixed);
    }
    std::stable_sort(out->begin(), out->end(), numberLess);
}

void CoreFunctionWidget::collectTransferQueue(std::deque<ActionFragment*>* out) {
    if (!out || !actionManager_) {
        return;
    }
    if (MemberHistory* local = actionManager_->findUserRecord(localMemberKey_)) {
        for (ActionFragment* entry : local->transfer) {
            out->push_back(entry);
        }
    }
}

void CoreFunctionWidget::changePicCount(bool up) {
    if (!draftData_) {
        return;
    }
    DrawData* work = draftData_->workDrawData();
    const int count = std::max(0, work->piccount() + (up ? 1 : -1));
    work->set_piccount(count);
    draftData_->info()->set_piccount(count);
    postAutoSave();
}

int CoreFunctionWidget::latestHistoryNumber() const {
    int latest = 0;
    if (!actionManager_) {
        return latest;
    }
    for (const MemberHistory* member : actionManager_->members()) {
        if (!member->all.isEmpty()) {
            latest = std::max(latest, int(member->all.last()->number()));
        }
    }
    return latest;
}

bool CoreFunctionWidget::hasUnsavedChanges() const {
    return latestHistoryNumber() != savedHistoryNumber_;
}

void CoreFunctionWidget::closeDraft() {
    // An export still running reads the work: it ends (and is joined) first.
    cancelExports();
    if (inTeamRoom_ || !draftData_) {
        return;
    }
    // A snapshot still being written would bring back in part the files
    // removed below: the worker ends first. A save that outlasts the wait is
    // left to finish, and the folder with it: nothing is removed under a
    // writer. A draft nobody keeps is cleared by the next start (the work
    // marks it damaged).
    if (autoSave_ && !autoSave_->join(autoSave_->joinTimeout())) {
        qWarning() << "CoreFunctionWidget: an autosave is still being written; the draft "
                      "folder is left as it is";
        // The history's own cache files lie outside the draft; its pictures
        // stay with the draft (an empty folder removes none).
        history()->clearAll(historyFolder(), QString(), false);
        return;
    }
    // A draft that did not load is not what the canvas shows: none of its
    // files are touched, whatever the answer to the save question.
    if (loadFailed_) {
        return;
    }
    history()->clearAll(historyFolder(), draftData_->photosPath(), true);
    ExportDraftInfo* info = draftData_->info();
    const DrawData* saved = draftData_->savedDrawData();
    if (!saved || saved->allactions_size() == 0) {
        // Only a draft this run made and never wrote out goes at once; an
        // opened one that was never saved (an autosave recovered) keeps
        // its folder.
        if (mayDiscardDraftOnClose() && !info->foldername().empty()) {
            draftData_->deleteFolder();
        }
        return;
    }
    info->set_isautosave(false);
    info->set_maxlayercount(saved->maxlayercount());
    info->set_maxmem(saved->maxmem());
    info->set_finalmem(saved->finalmem());
    info->set_maxcanvassize(saved->maxcanvassize());
    info->set_piccount(saved->piccount());
    info->set_hassetpiccount(saved->hassetpiccount());
    info->set_layercount(compositor_ ? compositor_->layerCount() : 0);
    info->set_syncpos(info->lastsavesynpos());
    draftData_->saveInfo();
    QFile::remove(draftData_->brushAsPath());
    QFile::remove(draftData_->paintAsPath());
}
