// Replay state, pacing, record selection, progress and completion.
#include "engine/history/replay_manager.h"

#include <google/protobuf/any.pb.h>

#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "engine/history/draft_data.h"
#include "engine/history/replay_timer.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/history_entry.h"

namespace {

// Pace of the live queue and of fastForward outside a team history: 20 ms, not
// the 15 ms of speed 1.
constexpr int kLivePoints = 8;
constexpr qint64 kLiveIntervalMs = 20;
// Delay before the first record of a started replay.
constexpr qint64 kStartDelayMs = 300;
// Longer delays may use a coarse timer.
constexpr qint64 kPreciseLimitMs = 1999;

}  // namespace

ReplayManager::ReplayManager(QObject* parent) : QObject(parent) {}

ReplayManager::~ReplayManager() {
    // finish() runs and deletes the callbacks it finds. Those still held when the manager is
    // destroyed are deleted here without being run.
    qDeleteAll(callbacks_);
}

ReplayManager& ReplayManager::setViewWidth(float w) {
    viewWidth_ = w;
    return *this;
}

ReplayManager& ReplayManager::setViewHeight(float h) {
    viewHeight_ = h;
    return *this;
}

ReplayManager& ReplayManager::setDrawWidth(float w) {
    // The base size is what resetBackground returns to.
    drawWidth_ = baseDrawWidth_ = w;
    return *this;
}

ReplayManager& ReplayManager::setDrawHeight(float h) {
    drawHeight_ = baseDrawHeight_ = h;
    return *this;
}

// Only the current size changes; the base size stays as it is.
void ReplayManager::setCurrentDrawSize(float w, float h) {
    drawWidth_ = w;
    drawHeight_ = h;
}

// ---- Pace ----

void ReplayManager::applyPace(int speed, int points, qint64 intervalMs, int redrawStep) {
    speed_ = speed;
    pointsPerStep_ = points;
    stepInterval_ = intervalMs;
    redrawStep_ = redrawStep;
    if (canvas_) {
        canvas_->setRedrawStep(redrawStep);
    }
}

void ReplayManager::setSpeed(int s) {
    // Speeds below 1 become 1, so the divisions below never divide by zero.
    s = std::max(1, s);
    // round(15 / s) and round(s / 4) with halves rounding up.
    const qint64 interval = (30 + qint64(s)) / (2 * qint64(s));
    applyPace(s, 4 * s, interval, std::max(1, (s + 2) / 4));
}

void ReplayManager::enterLiveMode() {
    // Live mode restarts the stroke sampling. chosenSet then returns the work set whatever
    // workingSet_ holds.
    sampler_.reset();
    pointIndex_ = stepPoints_ = 0;
    workingSet_ = false;
    liveMode_ = true;
    applyPace(1, kLivePoints, kLiveIntervalMs, 1);
}

// ---- Starting ----

void ReplayManager::start(bool workingSet, bool startNow) {
    // Unlike restart, start also rescales the draft data when scale_ is no longer baseScale_.
    if (resetBackgroundFlag_) {
        resetBackground();
    }
    if (canvas_) {
        canvas_->refreshAll();
    }
    if (scale_ != baseScale_) {
        rescaleDraftData();
    }
    begin(workingSet, startNow);
}

void ReplayManager::restart(bool workingSet, bool startNow) {
    if (resetBackgroundFlag_) {
        resetBackground();
    }
    if (canvas_) {
        canvas_->refreshAll();
    }
    begin(workingSet, startNow);
}

void ReplayManager::saveLocalTools() {
    if (!canvas_ || canvas_->isSeparateView()) {
        return;
    }
    // restoreLocalTools gives these back only once haveSavedTools_ is set.
    savedTools_ = canvas_->memberTools(canvas_->localMemberKey());
    haveSavedTools_ = true;
}

void ReplayManager::restoreLocalTools() {
    if (!canvas_ || canvas_->isSeparateView() || !haveSavedTools_) {
        return;
    }
    canvas_->setMemberTools(canvas_->localMemberKey(), savedTools_);
}

DrawData* ReplayManager::chosenSet() const {
    if (!draft_) {
        return nullptr;
    }
    return (liveMode_ || workingSet_) ? draft_->workDrawData() : draft_->savedDrawData();
}

void ReplayManager::begin(bool workingSet, bool startNow) {
    // The local painter's tools are saved before any replayed record can change them.
    saveLocalTools();
    sampler_.reset();
    pointIndex_ = stepPoints_ = 0;
    workingSet_ = workingSet;
    if (workingSet) {
        // A working-set replay runs with no interval and redraws every 8th time. It leaves speed_
        // at 32, which a later setSpeed(speed_) applies again.
        applyPace(32, 128, 0, 8);
    } else {
        setSpeed(speed_);
    }
    // Without startNow nothing is scheduled. fastForward can start the replay later.
    if (startNow) {
        state_ = Playing;
        schedule(Step::Record, kStartDelayMs);
    }
    // The first step runs from the event loop at least 300 ms later, so the totals set below are
    // in place before any record is read.
    progressCount_ = lastPercent_ = 0;
    const DrawData* set = chosenSet();
    // The counts are fixed here. Cursors below mainCount_ read the main list and the next
    // windowCount_ read the redo/undo list. With 10 and 3, progressTotal_ is 13 and cursor 10
    // reads redoundoactions(0).
    mainCount_ = set ? set->allactions_size() : 0;
    windowCount_ = set ? set->redoundoactions_size() : 0;
    progressTotal_ = mainCount_ + windowCount_;
}

void ReplayManager::fastForward() {
    if (teamHistory) {
        applyPace(16, 64, 1, 4);
        saveLocalTools();
    } else {
        applyPace(1, kLivePoints, kLiveIntervalMs, 1);
    }
    // When the replay is already playing only the pace changes, and the pending timer keeps
    // running.
    if (state_ == Playing) {
        return;
    }
    state_ = Playing;
    if (storedStep_ == Step::None) {
        storedStep_ = Step::Record;
    }
    // The new ticket turns any pending timer into a no-op, so the stored step does not run twice.
    ++ticket_;
    runStep(storedStep_);
}

// ---- Control ----

void ReplayManager::pause() {
    // A pending timer still fires, but stepRecord and stepCompound return when the state is not
    // Playing. storedStep_ is kept so resume can run it again.
    if (state_ == Playing) {
        state_ = Paused;
    }
}

void ReplayManager::resume() {
    if (state_ == Paused && storedStep_ != Step::None) {
        state_ = Playing;
        ++ticket_;
        runStep(storedStep_);
    } else if (state_ == Finished) {
        if (liveMode_) {
            fastForward();
        } else {
            reset();
            state_ = Playing;
            start(workingSet_, true);
        }
    }
}

void ReplayManager::stop() {
    // resume acts only on Paused or Finished, so it does not restart a stopped replay; fastForward
    // does.
    state_ = Stopped;
}

void ReplayManager::reset() {
    if (canvas_) {
        // The state and any pending compound are left as they are. The cursor goes back to the
        // first record.
        canvas_->clearLayers();
    }
    sampler_.reset();
    line_.reset();
    storedStep_ = Step::None;
    pointIndex_ = stepPoints_ = 0;
    cursor_ = 0;
    progressCount_ = lastPercent_ = 0;
    if (memberMarkers_) {
        for (MemberMarker& m : *memberMarkers_) {
            // Markers are hidden, but their positions are kept.
            m.shown = false;
        }
    }
}

void ReplayManager::resetBackground() {
    DrawData* work = draft_ ? draft_->workDrawData() : nullptr;
    int rateType = 0;
    if (work) {
        work->set_bgcolor(int(0xffffffffu));
        work->set_bgishide(false);
        // initratetype is used when it is not 0, otherwise canvasratetype.
        rateType = work->initratetype() != 0 ? work->initratetype() : work->canvasratetype();
    }
    drawWidth_ = baseDrawWidth_;
    drawHeight_ = baseDrawHeight_;
    if (canvas_) {
        // For example, a base size of 1000 by 800 at scale_ 0.5 sets up a canvas of 500 by 400.
        canvas_->setupCanvas(int(drawWidth_ * scale_), int(drawHeight_ * scale_), rateType);
    }
}

void ReplayManager::addCallback(std::function<void()>* callback) {
    if (callback) {
        // A null callback is ignored. Ownership is taken, and finish runs each callback once and
        // then deletes it.
        callbacks_.append(callback);
    }
}

void ReplayManager::recordReplayAction(google::protobuf::Any* record) {
    DrawData* work = draft_ ? draft_->workDrawData() : nullptr;
    if (!record) {
        return;
    }
    if (!work) {
        // Ownership of the record was taken, so it is deleted when there is no work set to keep
        // it.
        delete record;
        return;
    }
    work->mutable_otherreplayactions()->AddAllocated(record);
}

// ---- Scheduling ----

qint64 ReplayManager::nextDelay() const {
    // Redraws of this cycle are still being skipped: nothing would be shown
    // by waiting.
    return (canvas_ && canvas_->redrawCounter() != 0) ? 0 : stepInterval_;
}

void ReplayManager::scheduleNextStep() {
    // A pending compound goes before the next main record.
    schedule(hasPendingCompound() ? Step::Compound : Step::Record, nextDelay());
}

void ReplayManager::schedule(Step step, qint64 delayMs) {
    // The step is stored so pause, resume and fastForward can run it again.
    storedStep_ = step;
    const quint64 ticket = ++ticket_;
    QPointer<ReplayManager> self(this);
    // Each schedule gives a new ticket, so an earlier timer that fires later does nothing.
    // QPointer makes a timer that fires after the manager is destroyed do nothing as well.
    auto fire = [self, ticket, step] {
        if (self && self->ticket_ == ticket) {
            self->runStep(step);
        }
    };
    const bool coarse = delayMs > kPreciseLimitMs;
    // Delays longer than INT_MAX are clamped so they fit the timer's int.
    const int delay = int(std::min<qint64>(delayMs, INT_MAX));
    // An injected timer is used when one is set; otherwise the Qt timer is used.
    if (timer_) {
        timer_->singleShot(delay, coarse, fire);
    } else {
        QTimer::singleShot(delay, coarse ? Qt::CoarseTimer : Qt::PreciseTimer, this, fire);
    }
}

void ReplayManager::runStep(Step step) {
    switch (step) {
        case Step::Record:
        case Step::None:
            stepRecord();
            break;
        case Step::Compound:
            stepCompound();
            break;
        case Step::Stroke:
            continueStroke();
            break;
    }
}

// ---- Records ----

const google::protobuf::Any* ReplayManager::nextRecord() {
    const google::protobuf::Any* result = nullptr;
    // Outside a team history, live mode reads only the live queue, never the cursor lists. The
    // cursor still advances for each record it returns.
    if (liveMode_ && !teamHistory) {
        fromWindow_ = false;
        if (!draft_) {
            return nullptr;
        }
        // The record taken last was applied (or passed over) at the previous
        // step; the history may have removed it already when it filed it.
        if (lastQueueSeq_ >= 0) {
            draft_->dropLiveQueueHead(lastQueueSeq_);
            lastQueueSeq_ = -1;
        }
        const DrawData* work = draft_->workDrawData();
        if (work && work->otherreplayactions_size() > 0) {
            draft_->markLiveQueueHeadTaken();
            lastQueueSeq_ = draft_->liveQueueHeadSeq();
            // This points into the queue head, which the next call may drop, so stepRecord copies
            // the record before dispatching it.
            result = &work->otherreplayactions(0);
        }
    } else {
        const DrawData* set = chosenSet();
        // When the list has become shorter than mainCount_, a cursor inside the count yields null,
        // which ends the replay.
        if (set && cursor_ >= 0 && cursor_ < mainCount_) {
            if (cursor_ < set->allactions_size()) {
                result = &set->allactions(cursor_);
            }
            fromWindow_ = false;
        } else if (set && cursor_ >= mainCount_ && cursor_ < mainCount_ + windowCount_) {
            const int i = cursor_ - mainCount_;
            if (i < set->redoundoactions_size()) {
                result = &set->redoundoactions(i);
            }
            fromWindow_ = true;
        }
    }
    if (result) {
        ++cursor_;
    }
    return result;
}

bool ReplayManager::shouldSkip(const google::protobuf::Any& record) const {
    UnwrappedEntry e;
    unwrapHistoryEntry(record, &e);
    if (liveMode_) {
        // Outside a team history, live mode skips only wrapped records of the signed-in user. A
        // team history in live mode skips nothing. Other replays skip scale records.
        return !teamHistory && e.wrapped && canvas_ && e.userId == canvas_->signedInUserId();
    }
    return e.type == RecordType::ScaleAction;
}

void ReplayManager::dispatch(const google::protobuf::Any& record) {
    // Without a dispatcher the record is not applied, but the next step is still scheduled, so the
    // replay reaches its end.
    if (dispatcher_) {
        dispatcher_(*this, record);
    } else {
        scheduleNextStep();
    }
}

void ReplayManager::stepRecord() {
    if (state_ != Playing) {
        return;
    }
    if (canvas_) {
        // The context is entered once for the whole step and left on each return path.
        canvas_->enterContext();
    }
    const google::protobuf::Any* record = nullptr;
    do {
        record = nextRecord();
        // Each record taken counts, including skipped ones and the final null read, so the count
        // can pass the total.
        ++progressCount_;
        if (!record) {
            finish();
            if (canvas_) {
                canvas_->leaveContext();
            }
            return;
        }
    } while (shouldSkip(*record));
    if (!liveMode_) {
        reportProgress();
    }
    if (liveMode_ && !teamHistory) {
        // The copy outlives the queue head, which the next nextRecord may drop.
        liveRecord_ = std::make_unique<google::protobuf::Any>(*record);
        record = liveRecord_.get();
    }
    dispatch(*record);
    if (canvas_) {
        canvas_->leaveContext();
    }
}

// ---- Compound selection records ----

void ReplayManager::setPendingMove(LayerSelectionMove* move) {
    // Only one compound is pending at a time, and its sub-records start at index 0.
    releasePendingCompound();
    pendingMove_.reset(move);
    subIndex_ = 0;
}

void ReplayManager::setPendingMoveV2(LayerSelectionMoveV2* move) {
    releasePendingCompound();
    pendingMoveV2_.reset(move);
    subIndex_ = 0;
}

void ReplayManager::setPendingDeformation(LayerSelectionDeformation* deformation,
                                          google::protobuf::Any* record) {
    releasePendingCompound();
    pendingDeformation_.reset(deformation);
    pendingDeformationRecord_.reset(record);
    subIndex_ = 0;
}

bool ReplayManager::hasPendingCompound() const {
    return pendingMove_ || pendingMoveV2_ || pendingDeformation_;
}

void ReplayManager::releasePendingCompound() {
    pendingMove_.reset();
    pendingMoveV2_.reset();
    pendingDeformation_.reset();
    pendingDeformationRecord_.reset();
}

const google::protobuf::Any* ReplayManager::nextSubRecord() {
    const google::protobuf::RepeatedPtrField<google::protobuf::Any>* list = nullptr;
    if (pendingMove_) {
        list = &pendingMove_->allactions();
    } else if (pendingMoveV2_) {
        list = &pendingMoveV2_->allactions();
    } else if (pendingDeformation_) {
        list = &pendingDeformation_->allactions();
    }
    if (!list || subIndex_ < 0 || subIndex_ >= list->size()) {
        return nullptr;
    }
    return &list->Get(subIndex_++);
}

void ReplayManager::stepCompound() {
    if (state_ != Playing) {
        return;
    }
    if (!hasPendingCompound()) {
        // The compound was released after its closing record.
        stepRecord();
        return;
    }
    if (canvas_) {
        canvas_->enterContext();
    }
    const google::protobuf::Any* sub = nullptr;
    while ((sub = nextSubRecord()) && shouldSkip(*sub)) {
    }
    if (sub) {
        // Sub-records do not count in the progress.
        const google::protobuf::Any copy(*sub);
        dispatch(copy);
    } else {
        // The closing record of a move is already wrapped. A deformation's is packed first.
        google::protobuf::Any closing;
        if (pendingMove_) {
            closing = pendingMove_->moveparams();
        } else if (pendingMoveV2_) {
            closing = pendingMoveV2_->moveparams();
        } else {
            closing = packRecord(pendingDeformation_->moveparams());
        }
        if (canvas_) {
            // The selection mode ends before the closing record is applied.
            canvas_->endSelection(memberKey_);
        }
        // The closing record counts once; its sub-records do not count.
        ++progressCount_;
        reportProgress();
        dispatch(closing);
        // Applied once, whatever its type: a closing record that does not
        // release its compound would otherwise be applied at every step.
        releasePendingCompound();
    }
    if (canvas_) {
        canvas_->leaveContext();
    }
}

void ReplayManager::setRecordContext(int memberKey, int userId, int frameId) {
    memberKey_ = memberKey;
    userId_ = userId;
    frameId_ = frameId;
}

// ---- Progress and completion ----

void ReplayManager::reportProgress() {
    // With a total of 0 nothing is reported, which also avoids a division by zero.
    if (progressTotal_ <= 0) {
        return;
    }
    // For example, 7 of 13 gives 700/13 = 53. The cap holds the value at 100 when skipped records
    // push the count past the total.
    const int percent =
        int(std::min<qint64>(100, qint64(progressCount_) * 100 / qint64(progressTotal_)));
    // Only a rising percentage is emitted.
    if (percent > lastPercent_) {
        lastPercent_ = percent;
        emit onReplayFrame(percent);
    }
}

void ReplayManager::finish() {
    // A live replay outside a team history leaves the local painter's tools as they are.
    if (teamHistory || !liveMode_) {
        restoreLocalTools();
    }
    state_ = Finished;
    QList<std::function<void()>*> callbacks;
    // After the swap, callbacks added while these run wait for the next finish. Each callback here
    // runs once and is deleted.
    callbacks.swap(callbacks_);
    for (std::function<void()>* callback : callbacks) {
        if (*callback) {
            (*callback)();
        }
        delete callback;
    }
    emit onReplayComplete();
}
