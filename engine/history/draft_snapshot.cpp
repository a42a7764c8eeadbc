// DraftData: making, writing and committing snapshots; the info-only save;
// finishing a save that a crash cut off.
#include <QFileInfo>
#include <algorithm>

#include "engine/history/action_fragment.h"
#include "engine/history/auto_save_snapshot.h"
#include "engine/history/draft_data.h"
#include "engine/history/draft_help_info.h"
#include "engine/history/full_draft_save.h"
#include "engine/history/layer_stack_source.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/ExportDraftInfoModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "foundation/file_utils.h"

namespace {

// Copies `from` into `to` for each key that `to` lacks; present keys keep
// their value.
template <typename Map>
void addMissing(const Map& from, Map* to) {
    for (const auto& entry : from) {
        if (to->find(entry.first) == to->end())
            (*to)[entry.first] = entry.second;
    }
}

// Folds the working record into the saved one (as of a full save).
void foldWorkInto(const DrawData& w, const GifAllFrameData* frames, DrawData& t) {
    for (const auto& action : w.allactions())
        *t.add_allactions() = action;
    t.set_bgcolor(w.bgcolor());
    t.set_bgishide(w.bgishide());
    t.set_device(w.device());
    t.set_layercount(w.layercount());
    t.set_canvaswidth(w.canvaswidth());
    t.set_canvasheight(w.canvasheight());
    t.set_activelayer(w.activelayer());
    t.set_canvasratetype(w.canvasratetype());
    t.set_maxlayercount(w.maxlayercount());
    t.set_maxmem(w.maxmem());
    t.set_finalmem(w.finalmem());
    t.set_initcanvaswidth(w.initcanvaswidth());
    t.set_initcanvasheight(w.initcanvasheight());
    t.set_initratetype(w.initratetype());
    t.set_maxcanvassize(w.maxcanvassize());
    t.set_hassetpiccount(w.hassetpiccount());
    t.set_piccount(w.piccount());
    addMissing(w.users(), t.mutable_users());
    t.set_transferbeginnumber(w.transferbeginnumber());
    t.set_transfernumber(w.transfernumber());
    t.set_transfermarknumber(w.transfermarknumber());
    addMissing(w.receivenumbers(), t.mutable_receivenumbers());
    t.set_createver(w.createver());
    *t.mutable_otherreplayactions() = w.otherreplayactions();
    t.set_ppi(w.ppi());
    t.set_touguangtaion(w.touguangtaion());
    if (frames)
        *t.mutable_gifallframedata() = *frames;
    else
        t.mutable_gifallframedata();
    t.set_lossprocess(w.lossprocess());
    t.set_gifmakeopen(w.gifmakeopen());
}

// Layers, active layer, history and transfer state from the canvas.
void takeCanvasState(int localKey, const QList<ActionFragment*>* historyList,
                     const std::deque<ActionFragment*>* transferQueue,
                     const LayerStackSource* layers, bool autosave, DrawData& t) {
    t.clear_layers();
    t.clear_mplayers();
    if (layers) {
        const std::string current = layers->currentLayerId(localKey);
        if (!current.empty()) {
            t.set_activelayer(current);
        } else if (layers->hasStack(localKey)) {
            const QList<const LayerInfo*> own = layers->layerInfos(localKey);
            if (!own.isEmpty())
                t.set_activelayer(own.first()->id());
        }
        for (int key : layers->memberKeys()) {
            MpLayers& stack = (*t.mutable_mplayers())[key];
            for (const LayerInfo* info : layers->layerInfos(key))
                *stack.add_layers() = *info;
        }
    }

    // An autosave's record list goes straight into the snapshot (see
    // makeSnapshot); only a full save's history list lands here.
    t.clear_redoundoactions();
    if (!autosave && historyList) {
        for (const ActionFragment* entry : *historyList) {
            if (entry && entry->action())
                *t.add_allactions() = *entry->action();
        }
    }

    t.clear_transferactions();
    if (transferQueue && !transferQueue->empty()) {
        for (const ActionFragment* entry : *transferQueue) {
            if (entry && entry->action())
                *t.add_transferactions() = *entry->action();
        }
        if (transferQueue->front())
            t.set_transferbeginnumber(transferQueue->front()->transferNumber);
        if (transferQueue->back())
            t.set_transfermarknumber(transferQueue->back()->transferNumber);
    }
}

// The records of `entries` (those that have one) in runs of
// AutoSaveSnapshot::kRecordRun: a run of `previous` that holds the same
// records at the same place is taken over as it is, the others are made
// anew. `previous` becomes the runs returned. Comparing pointers is safe:
// `previous` keeps its records alive, so none of their addresses can come
// back for another record.
std::vector<std::shared_ptr<const SharedRecordRun>> shareRecordRuns(
    const QList<ActionFragment*>& entries,
    std::vector<std::shared_ptr<const SharedRecordRun>>* previous) {
    std::vector<std::shared_ptr<const SharedRecordRun>> runs;
    std::vector<const ActionFragment*> run;
    run.reserve(AutoSaveSnapshot::kRecordRun);
    const auto close = [&]() {
        const size_t index = runs.size();
        const SharedRecordRun* old = index < previous->size() ? (*previous)[index].get() : nullptr;
        bool same = old && old->size() == run.size();
        for (size_t i = 0; same && i < run.size(); ++i)
            same = (*old)[i].get() == run[i]->action();
        if (same) {
            runs.push_back((*previous)[index]);
        } else {
            auto fresh = std::make_shared<SharedRecordRun>();
            fresh->reserve(run.size());
            for (const ActionFragment* entry : run)
                fresh->push_back(entry->sharedAction());
            runs.push_back(std::move(fresh));
        }
        run.clear();
    };
    for (const ActionFragment* entry : entries) {
        if (!entry || !entry->action())
            continue;
        run.push_back(entry);
        if (int(run.size()) == AutoSaveSnapshot::kRecordRun)
            close();
    }
    if (!run.empty())
        close();
    *previous = runs;
    return runs;
}

}  // namespace

std::unique_ptr<AutoSaveSnapshot> DraftData::makeSnapshot(
    int localKey, const QList<ActionFragment*>* recordList,
    const QList<ActionFragment*>* historyList, const std::deque<ActionFragment*>* transferQueue,
    const GifAllFrameData* frames, const LayerStackSource* layers, bool autosave) {
    std::unique_ptr<AutoSaveSnapshot> s(new AutoSaveSnapshot);
    s->isAutoSave = autosave;
    s->dataPath = dataPath_;
    s->gate = gate_;
    s->epoch = gate_->epoch.load();
    s->info.reset(new ExportDraftInfo(*info_));
    s->info->set_isautosave(autosave);
    s->info->set_modifytime(draftClockMs());
    s->info->set_paintver(kRecordVersion);

    if (autosave) {
        DrawData& t = *workDrawData_;
        if (frames && frames->framerate() > 0 &&
            frames->framerate() != t.gifallframedata().framerate())
            t.mutable_gifallframedata()->set_framerate(frames->framerate());
        takeCanvasState(localKey, nullptr, transferQueue, layers, true, t);
        // The live record follows every autosave; a full save changes it
        // only once written (commitFullSave).
        info_->set_isautosave(true);
        info_->set_modifytime(s->info->modifytime());
        info_->set_paintver(kRecordVersion);
        // The record list is not copied: the snapshot shares the entries'
        // records, which are never changed in place, in runs that the next
        // snapshot takes over while they hold the same records; the worker
        // puts them into the list it writes. A copy here would pause every
        // autosave for as long as the history is long.
        s->drawData.reset(new DrawData(t));
        if (recordList)
            s->records = shareRecordRuns(*recordList, &recordRuns_);
        else
            recordRuns_.clear();
        s->brushData.reset(new BrushData(*workBrushData_));
        return s;
    }

    // A full save works on copies: should the write fail, the working pair
    // still holds everything for the next autosave.
    s->drawData.reset(new DrawData(*savedDrawData_));
    DrawData& t = *s->drawData;
    foldWorkInto(*workDrawData_, frames, t);
    s->foldedWorkActions = workDrawData_->allactions_size();
    takeCanvasState(localKey, historyList, transferQueue, layers, false, t);

    s->brushData.reset(new BrushData(*savedBrushData_));
    auto* saved = s->brushData->mutable_brushinfos();
    for (const auto& entry : workBrushData_->brushinfos()) {
        s->foldedPenIds.push_back(entry.first);
        if (saved->find(entry.first) == saved->end())
            (*saved)[entry.first] = entry.second;
    }
    return s;
}

int DraftData::saveSnapshot(const AutoSaveSnapshot& snapshot) {
    const int code = writeDraftSnapshot(snapshot);
    // The renames are done from code 14 on: the saved files are the new ones.
    if (!snapshot.isAutoSave && (code == snapshot_code::kOk || code == snapshot_code::kHelperEnd))
        commitFullSave(snapshot);
    return code;
}

void DraftData::commitFullSave(const AutoSaveSnapshot& s) {
    if (!s.drawData || !s.brushData)
        return;
    savedDrawData_.reset(new DrawData(*s.drawData));
    savedBrushData_.reset(new BrushData(*s.brushData));
    auto* actions = workDrawData_->mutable_allactions();
    const int folded = std::min(s.foldedWorkActions, actions->size());
    if (folded > 0)
        actions->DeleteSubrange(0, folded);
    auto* brushes = workBrushData_->mutable_brushinfos();
    for (const std::string& penId : s.foldedPenIds)
        brushes->erase(penId);
    info_->set_isautosave(false);
    info_->set_modifytime(s.info->modifytime());
    info_->set_paintver(s.info->paintver());
}

bool DraftData::saveInfo() {
    QMutexLocker lock(&gate_->mutex);
    if (!writeMessageToFile(tmpInfoPath(), info_.get()))
        return false;
    return renameOver(tmpInfoPath(), infoPath());
}

bool DraftData::finishPendingSnapshot(const QString& dataPath) {
    if (dataPath.isEmpty() || !DraftHelpInfo::readTmpValid(dataFile(dataPath, "helper")))
        return false;
    const QString tmpInfo = dataFile(dataPath, "tmp_info");
    const QString info = dataFile(dataPath, "info");
    // The pending info record tells which pair was being saved; once it is
    // renamed, "info" itself does (the renames run in a fixed order).
    ExportDraftInfo kind;
    const bool infoPending = QFileInfo::exists(tmpInfo);
    if (!readMessageFile(infoPending ? tmpInfo : info, kind))
        return false;
    const bool as = kind.isautosave();
    const QString paintTmp = dataFile(dataPath, as ? "paintTmp_as.dat" : "paintTmp.dat");
    const QString brushTmp = dataFile(dataPath, as ? "brushTmp_as.dat" : "brushTmp.dat");
    if (QFileInfo::exists(paintTmp) &&
        !renameOver(paintTmp, dataFile(dataPath, as ? "paint_as.dat" : "paint.dat")))
        return false;
    if (QFileInfo::exists(brushTmp) &&
        !renameOver(brushTmp, dataFile(dataPath, as ? "brush_as.dat" : "brush.dat")))
        return false;
    if (infoPending && !renameOver(tmpInfo, info))
        return false;
    // A canvas save renames its layer files and cover into place last.
    if (!as && !FullDraftSave::moveStagedFiles(dataPath))
        return false;
    syncFolder(dataPath);
    writeDraftHelpInfo(dataFile(dataPath, "helper"), DraftHelpInfo(false));
    return infoPending;
}
