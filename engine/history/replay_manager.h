#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "engine/history/replay_canvas.h"
#include "engine/render/int_rect.h"
#include "engine/render/stroke_sampler.h"

class ActionFragment;
class Brush;
class DraftData;
class DrawData;
class DrawLine;
class Layer;
class LayerSelectionDeformation;
class LayerSelectionMove;
class LayerSelectionMoveV2;
class ReplayTimer;
namespace google {
namespace protobuf {
class Any;
}  // namespace protobuf
}  // namespace google

// Re-enacts a draft's recorded history on a canvas, one record per timer
// step: the draft replay a watcher sees, the rebuild of an autosaved draft,
// the live queue of a team room's broadcasts and the first replay of a room's
// history. Each step does one record or a bounded part of a stroke and then
// yields to the event loop through a single-shot timer.
//
// What a record does to the canvas is the dispatcher's (setDispatcher); a
// stroke goes on here (beginStroke, drawStrokeStep) through the same sampler
// and dab code as live painting. The canvas is reached only through
// ReplayCanvas. GUI thread only.
class ReplayManager : public QObject {
    Q_OBJECT
public:
    enum State { Idle = 0, Playing = 1, Paused = 2, Finished = 3, Stopped = 4 };
    // The step a timer calls, and the one resume and fastForward call.
    enum class Step { None, Record, Compound, Stroke };
    // Applies one record; ends with scheduleNextStep, or beginStroke for a
    // stroke. Without one, every record is passed over.
    using Dispatcher = std::function<void(ReplayManager&, const google::protobuf::Any&)>;

    explicit ReplayManager(QObject* parent = nullptr);
    ~ReplayManager() override;

    // ---- Set-up (the canvas calls these in this order) ----
    void setCanvas(ReplayCanvas* canvas) { canvas_ = canvas; }
    void setMemberMarkers(QMap<int, MemberMarker>* markers) { memberMarkers_ = markers; }
    void setBrush(Brush* globalBrush) { globalBrush_ = globalBrush; }
    void setDraftData(DraftData* draft) { draft_ = draft; }
    ReplayManager& setViewWidth(float w);
    ReplayManager& setViewHeight(float h);
    // Each sets the current and the base value.
    ReplayManager& setDrawWidth(float w);
    ReplayManager& setDrawHeight(float h);
    void setScale(float scale) { scale_ = scale; }
    void setResetBackground(bool on) { resetBackgroundFlag_ = on; }
    void setCursor(int cursor) { cursor_ = cursor; }
    // Null gives back the Qt timers.
    void setTimer(ReplayTimer* timer) { timer_ = timer; }
    void setDispatcher(Dispatcher dispatcher) { dispatcher_ = std::move(dispatcher); }

    float drawWidth() const { return drawWidth_; }
    float drawHeight() const { return drawHeight_; }
    void setCurrentDrawSize(float w, float h);
    float scale() const { return scale_; }
    float baseScale() const { return baseScale_; }
    bool isPlaying() const { return state_ == Playing; }
    State state() const { return state_; }
    Step storedStep() const { return storedStep_; }
    int cursor() const { return cursor_; }
    int speed() const { return speed_; }
    int pointsPerStep() const { return pointsPerStep_; }
    qint64 stepInterval() const { return stepInterval_; }
    int redrawStep() const { return redrawStep_; }
    bool liveMode() const { return liveMode_; }
    bool workingSet() const { return workingSet_; }
    int progressCount() const { return progressCount_; }
    int progressTotal() const { return progressTotal_; }
    int mainCount() const { return mainCount_; }
    int windowCount() const { return windowCount_; }
    int pointIndex() const { return pointIndex_; }
    const IntRect& strokeRect() const { return strokeRect_; }
    const IntRect& lineRect() const { return lineRect_; }

    // A team history replay runs: own records are not skipped, and the local
    // painter's brushes are saved and given back.
    bool teamHistory = false;

    // ---- Pace and control ----
    // s >= 1 (smaller values are taken as 1).
    void setSpeed(int s);
    void enterLiveMode();
    void start(bool workingSet, bool startNow);
    void restart(bool workingSet, bool startNow);
    void begin(bool workingSet, bool startNow);
    void fastForward();
    void pause();
    void resume();
    void stop();
    void reset();
    void resetBackground();
    void addCallback(std::function<void()>* callback);
    // Appends to the live queue (ownership taken).
    void recordReplayAction(google::protobuf::Any* record);
    void scheduleNextStep();

    // The record the live queue or the chosen set gives next, or null at
    // the end; advances the cursor.
    const google::protobuf::Any* nextRecord();
    bool shouldSkip(const google::protobuf::Any& record) const;
    void stepRecord();
    void stepCompound();

    // ---- Record context (the dispatcher sets it) ----
    void setRecordContext(int memberKey, int userId, int frameId);
    int memberKey() const { return memberKey_; }
    int userId() const { return userId_; }
    int frameId() const { return frameId_; }
    bool fromWindow() const { return fromWindow_; }
    // Whether the record being applied is filed in the canvas history.
    bool recordFlag() const { return (liveMode_ && !teamHistory) || fromWindow_; }
    Brush* globalBrush() const { return globalBrush_; }
    StrokeSampler& sampler() { return sampler_; }

    // Compound selection records (ownership taken); stepCompound walks
    // their records. At most one is pending.
    void setPendingMove(LayerSelectionMove* move);
    void setPendingMoveV2(LayerSelectionMoveV2* move);
    void setPendingDeformation(LayerSelectionDeformation* deformation,
                               google::protobuf::Any* record);
    bool hasPendingCompound() const;
    bool hasPendingDeformation() const { return pendingDeformation_ != nullptr; }
    const LayerSelectionMove* pendingMove() const { return pendingMove_.get(); }
    const LayerSelectionMoveV2* pendingMoveV2() const { return pendingMoveV2_.get(); }
    const LayerSelectionDeformation* pendingDeformation() const {
        return pendingDeformation_.get();
    }
    // The record that held the pending deformation, envelope included.
    const google::protobuf::Any* pendingDeformationRecord() const {
        return pendingDeformationRecord_.get();
    }
    void releasePendingCompound();

    // ---- What records name (replay_lookup.cpp) ----
    // The member's layer with that id, or a new one with that id on top of
    // the member's layers, so that later records find it. Null for an id
    // that is no layer id, and when a new layer would take the member past
    // the canvas's layer limit: the record is then dropped.
    Layer* layerFor(int memberKey, const std::string& layerId);
    // True when the file's MD5 (upper-case hex) and the recorded digest are
    // both known and differ as text: the picture is not the one recorded.
    static bool fileDigestDiffers(const QString& path, const QString& md5);

    // ---- Strokes (replay_stroke.cpp) ----
    // Starts a stroke record with its brush (not owned): clears the stroke
    // areas, resets and seeds the sampler, marks the member as stroking and
    // draws the first step. A stroke without points is passed over.
    void beginStroke(const DrawLine& line, Brush* brush);
    void drawStrokeStep();
    void continueStroke();
    bool strokeUnderWay() const { return line_ != nullptr; }

    // ---- Rescaling (replay_rescale.cpp) ----
    // Brings the brushes and records of both record pairs from baseScale to
    // scale.
    void rescaleDraftData();
    // A scaled copy of the record, or null for a type that has no
    // coordinates to scale.
    static google::protobuf::Any* scaleRecord(const google::protobuf::Any& record, float factor);

    // ---- Team history ordering (team_replay_order.cpp) ----
    void prepareTeamReplay();

Q_SIGNALS:
    void onReplayFrame(int persent);
    void onReplayComplete();

private:
    void applyPace(int speed, int points, qint64 intervalMs, int redrawStep);
    void runStep(Step step);
    void schedule(Step step, qint64 delayMs);
    qint64 nextDelay() const;
    void finish();
    void reportProgress();
    void saveLocalTools();
    void restoreLocalTools();
    DrawData* chosenSet() const;
    const google::protobuf::Any* nextSubRecord();
    void dispatch(const google::protobuf::Any& record);
    void finishStroke(int pointCount);

    ReplayCanvas* canvas_ = nullptr;
    QMap<int, MemberMarker>* memberMarkers_ = nullptr;
    DraftData* draft_ = nullptr;
    ReplayTimer* timer_ = nullptr;
    Dispatcher dispatcher_;
    StrokeSampler sampler_;
    Brush* brush_ = nullptr;
    Brush* globalBrush_ = nullptr;
    std::unique_ptr<DrawLine> line_;
    bool liveMode_ = false;
    qint64 stepInterval_ = 15;
    int speed_ = 1;
    int pointsPerStep_ = 4;
    int redrawStep_ = 1;
    int pointIndex_ = 0;
    int stepPoints_ = 0;
    Step storedStep_ = Step::None;
    float scale_ = 1.0f;
    float drawWidth_ = 0, drawHeight_ = 0;
    float baseDrawWidth_ = 0, baseDrawHeight_ = 0;
    float viewWidth_ = 0, viewHeight_ = 0;
    bool resetBackgroundFlag_ = false;
    bool fromWindow_ = false;
    int mainCount_ = 0;
    int windowCount_ = 0;
    int memberKey_ = 0;
    int userId_ = 0;
    int frameId_ = 0;
    bool workingSet_ = false;
    int cursor_ = 0;
    int subIndex_ = 0;
    State state_ = Idle;
    int progressCount_ = 0;
    int progressTotal_ = 0;
    int lastPercent_ = 0;
    MemberTools savedTools_;
    bool haveSavedTools_ = false;
    // Pending timers carry the ticket they were made with; a step that is
    // called directly (resume, fastForward) takes a new ticket, so a timer
    // made before it does nothing and only one chain of steps runs.
    quint64 ticket_ = 0;
    // The live-queue record being applied: a copy, since filing it removes
    // the queued original while the dispatcher still reads it.
    std::unique_ptr<google::protobuf::Any> liveRecord_;
    // Live queue: the sequence number of the record taken last (-1: none).
    qint64 lastQueueSeq_ = -1;
    std::unique_ptr<LayerSelectionMove> pendingMove_;
    std::unique_ptr<LayerSelectionMoveV2> pendingMoveV2_;
    std::unique_ptr<LayerSelectionDeformation> pendingDeformation_;
    std::unique_ptr<google::protobuf::Any> pendingDeformationRecord_;
    float baseScale_ = 1.0f;
    IntRect strokeRect_;
    IntRect lineRect_;
    QList<std::function<void()>*> callbacks_;
};

// The four record types that change properties only (view, visibility,
// alpha lock, background visibility).
bool isPropertyOnlyAction(const google::protobuf::Any& record);
// Orders items of a team history by their number.
bool redoUndoItemLess(const ActionFragment* a, const ActionFragment* b);
