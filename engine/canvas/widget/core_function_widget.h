#pragma once

#include <QCursor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QOpenGLExtraFunctions>
#include <QOpenGLWidget>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/canvas/rules/clip_group_rules.h"
#include "engine/canvas/view/canvas_view_state.h"
#include "engine/canvas/widget/gl_nesting.h"
#include "engine/canvas/widget/publish_params.h"
#include "engine/canvas/widget/redraw_throttle.h"
#include "engine/history/image_draft_params.h"
#include "engine/history/replay_canvas.h"
#include "engine/render/brush_registry.h"
#include "engine/render/int_rect.h"
#include "team/tandem_canvas.h"

class ActionFragment;
class ActionManager;
class BrushMsg;
class AutoSaveManager;
class Brush;
class ClipMaskAction_ClipMaskLayerInfo;
class CopyFramesAction;
class GifAllFrameData;
class GifFrameData;
class LayerToFrameAction;
class MergeLayerDownAction;
class VisLayerInfo;
namespace google {
namespace protobuf {
class Any;
class Message;
template <typename Key, typename T>
class Map;
}  // namespace protobuf
}  // namespace google
using VisLayerMap = google::protobuf::Map<std::string, VisLayerInfo>;
using ClipMaskInfoList = QList<ClipMaskAction_ClipMaskLayerInfo>;
class CanvasReplayAdapter;
class CanvasExportBackend;
class CanvasExportJob;
class CanvasView;
class CompositorLayerSource;
class DeformationAction;
class DrawLine;
class FrameListModel;
class QRectF;
class QTabletEvent;
class ReplayManager;
class ChangeCanvasSize;
class DraftData;
class FilterRenderer;
class Layer;
class LayerCompositor;
class MirrorInfo;
class PaintSurface;
class PlacePhotoActionV3;
class RenderTexture;
class QOpenGLVertexArrayObject;
class ActionManager;
class AutoSaveManager;
class StrokeSampler;
class VertexArrayPool;
struct CanvasMemberTable;
struct CanvasRoomState;
struct MemberPaintState;
class TandemHelper;
struct UndoStep;

// A member of the canvas as the room, the replay or the set-up names it.
struct MemberInfo {
    int key = 0;
    QString nick;
    int userId = 0;
};

// A member's cursor position in canvas pixels.
struct MemberPos {
    int userId = 0;
    float x = 0.0f;
    float y = 0.0f;
};

// A canvas size change in whole pixels, from its history record.
struct CanvasSizeChange {
    qint32 oldWidth = 0;
    qint32 oldHeight = 0;
    qint32 newWidth = 0;
    qint32 newHeight = 0;
    qint32 srcStartX = 0;
    qint32 srcStartY = 0;
    qint32 imgWidth = 0;
    qint32 imgHeight = 0;
    qint32 dstStartX = 0;
    qint32 dstStartY = 0;
    bool image = false;
};

// The OpenGL canvas of one open work. A thin conductor: the layers and
// their composition live in the compositor, the geometry in the view, the
// decisions in small helpers (view_steps, frame_rules, redraw_throttle); the
// widget wires them together, one source file per concern:
//   core_function_widget.cpp          construction, teardown, accessors
//   core_function_widget_gl.cpp       initializeGL, resizeGL, context nesting, redraw
//   core_function_widget_members.cpp  member paint states, brushes, work mode
//   core_function_widget_frame.cpp    marking, paintGL and the overlays
//   core_function_widget_view.cpp     zoom, rotation, flip, scroll, listeners
//   core_function_widget_load.cpp     the first resize, loading, set-up, new drafts
//   core_function_widget_paint.cpp    strokes by work mode, the bucket
//   core_function_widget_input.cpp    tablet and mouse events, press/move/release
//   core_function_widget_tools.cpp    hold tools, the eyedropper and its loupe
//   core_function_widget_symmetry.cpp the symmetry settings
//   core_function_widget_commit.cpp   stroke commit, history entry, texture copy
//   core_function_widget_snapshots.cpp  layer snapshots, undo/redo support, trimming
//   core_function_widget_autosave.cpp autosave, unsaved changes, closing
//   core_function_widget_save.cpp     the full save, the private draft, pruning
//   core_function_widget_images.cpp   pictures of the composed canvas
//   core_function_widget_publish.cpp  the publish package
//   core_function_widget_photos.cpp   picture paths and files of recorded placements
//   core_function_widget_quads.cpp    placed pictures, selections and layers drawn into a quad
//   core_function_widget_deform_replay.cpp  recorded deformations redrawn
//   core_function_widget_replay.cpp   replay manager and replay control
//   replay_dispatch.cpp               what each replayed record does to the canvas
//   core_function_widget_recovery.cpp restoring a draft's layers and history
//   core_function_widget_layers.cpp   the layer stack: add, copy, delete, merge, move
//   core_function_widget_layer_props.cpp  layer properties and the background
//   core_function_widget_flip.cpp     mirroring the canvas or a layer
//   core_function_widget_bucket.cpp   the paint bucket with its history record
//   core_function_widget_canvas_size.cpp  resampling or re-placing the canvas
//   core_function_widget_filters.cpp  filter preview, applying and recorded filters
//   core_function_widget_undo.cpp     undo and redo: the common step
//   core_function_widget_undo_layers.cpp, _undo_placements.cpp, _undo_frames.cpp
//                                     what a step does by record family
//   core_function_widget_frames.cpp   animation frames: the list operations
//   core_function_widget_selection.cpp selection mode, lifted pixels, transform controls
//   core_function_widget_transform.cpp starting, committing and cancelling a transform
//
// GUI thread only. Every GL call outside initializeGL, resizeGL and paintGL
// runs inside a GlContextGuard.
struct DecodedLayerData;
class LayerDataPrefetch;
class CoreFunctionWidget : public QOpenGLWidget,
                           protected QOpenGLExtraFunctions,
                           public TandemCanvas {
    Q_OBJECT
public:
    static constexpr QRgb kWorkspaceColor = 0xFFCACACC;

    CoreFunctionWidget(const ImageDraftParams& params, QWidget* parent = nullptr);
    ~CoreFunctionWidget() override;

    // --- Context and redraw ---------------------------------------------------
    void makeCurrentNested() override;
    void doneCurrentNested() override;
    int glDepth() const { return nesting_.depth(); }
    // Asks for a repaint; never paints by itself. Throttled while a replay
    // plays fast.
    void requestRedraw();
    RedrawThrottle& redrawThrottle() { return redrawThrottle_; }
    // How many requests reached update(), for tests and diagnostics.
    int updateRequests() const { return updateRequests_; }

    // --- Accessors ----------------------------------------------------------------
    bool isSeparateView() const { return canvasKind_ == 3; }
    bool inTeamRoom() const { return inTeamRoom_; }
    int canvasKind() const { return canvasKind_; }
    int canvasWidth() const { return canvasWidth_; }
    int canvasHeight() const { return canvasHeight_; }
    int widgetWidth() const { return widgetWidth_; }
    int widgetHeight() const { return widgetHeight_; }
    bool canvasReady() const { return canvasReady_; }
    int localMemberKey() const { return localMemberKey_; }
    // What the canvas is doing right now: 0 idle, 1 a stroke, 2 dragging the
    // symmetry guide, 4 picking a colour, 5 a transform, 6 a filter preview.
    // (operationState() answers the engine's question about the edit.)
    int activeOperation() const { return operationState_; }
    int workMode() const { return workMode_; }
    CanvasView* view() const { return view_; }
    LayerCompositor* compositor() const { return compositor_.get(); }
    CanvasMemberTable* memberTable() const { return memberTable_.get(); }
    DraftData* draftData() const { return draftData_.get(); }
    StrokeSampler* sampler() const { return sampler_.get(); }
    QOpenGLVertexArrayObject* vao() const { return vao_; }
    const std::vector<float>& zoomLevels() const { return zoomLevels_; }
    float minZoom() const { return minZoom_; }
    int maxTextureSize() const { return maxTextureSize_; }

    Layer* currentLayerOf(int key) const;
    void setCurrentLayerOf(Layer* layer, int key);
    // A new list the caller owns; empty without a compositor.
    QList<Layer*>* layersOf(int key) const;
    // The layer's pixels as a new image the caller owns.
    QImage* layerImage(Layer* layer);
    IntRect& clampToCanvas(IntRect& rect) const;
    void setCanvasSize(int width, int height, bool forceFit);
    static void setStabilizerLevel(int level);
    static int stabilizerLevel();
    static void scaleTransform(CanvasSizeChange* out, const ChangeCanvasSize& change, float factor);

    // --- Loading (core_function_widget_load.cpp) -------------------------------------
    // Loads the working draft into the canvas; answers what DraftData::load
    // answered (the canvas is set up from whatever the draft holds).
    bool loadDraft();
    // (Re)sizes the canvas, its working surfaces and member states; needs
    // the view (initializeGL) and takes the context itself.
    void setupCanvas(int width, int height, int rateType, bool giveMembersLayers);
    void createBlankDraft(int width, int height);
    std::pair<float, float> rateTypeMargins(int rateType) const;
    int ppi() const;
    int frameWidth() const { return frameWidth_; }
    int frameHeight() const { return frameHeight_; }
    bool isLoaded() const { return loaded_; }
    bool inputBlocked() const { return inputBlocked_; }
    FrameListModel* frameList() const { return frameList_.get(); }
    ActionManager* actionManager() const { return actionManager_.get(); }
    // The draft could not be loaded: closing must never delete its folder.
    bool draftLoadFailed() const { return loadFailed_; }
    // The work that shows this canvas reports a failed load and closes
    // itself; without one the canvas shows the reason and closes.
    void setHostReportsLoadFailure(bool on) { hostReportsLoadFailure_ = on; }
    // Created since the program started and nothing of it saved on disk
    // yet; a full save clears it (markSavedOnDisk).
    bool isNeverSaved() const { return createdThisSession_ && !savedOnDisk_; }
    void markSavedOnDisk() { savedOnDisk_ = true; }
    // Whether closing may discard the draft's folder.
    bool mayDiscardDraftOnClose() const { return isNeverSaved() && !loadFailed_; }
    // The number of layers a member may hold (process-wide).
    static int layerLimit();
    // The seat count of the room this canvas joined (team room set-up).
    void setRoomUserLimit(int userLimit) { roomUserLimit_ = userLimit; }

    // --- Painting (core_function_widget_paint.cpp) ---------------------------------
    const DrawLine& currentLine() const { return *currentLine_; }
    const DrawLine& rawLine() const { return *rawLine_; }
    const IntRect& strokeRect() const { return strokeRect_; }
    // Strokes finished since the canvas was made (one per committed stroke).
    int submittedStrokes() const { return submittedStrokes_; }
    static void setBucketSampleAllLayers(bool on);
    // Process-wide tool values the engine facade pushes here.
    static void setLeafPenOpacity(double opacity);
    static double leafPenOpacity();
    static void setBucketOpacity(double opacity);
    // The pen is in proximity: mouse presses are dropped meanwhile.
    static void setPenNear(bool near);
    static bool penNear();

    // --- Input and dispatch (core_function_widget_input.cpp) -----------------------
    bool canPaint();
    int holdTool() const { return holdTool_; }
    int pointerSource() const { return pointerSource_; }
    bool barrelPickActive() const { return barrelPickActive_; }
    bool pointerInside() const { return pointerInside_; }

    // --- Hold tools and the eyedropper (core_function_widget_tools.cpp) ------------
    void beginTemporaryTool(int tool);
    void beginRotateCanvas(bool snap);
    void endTemporaryTool(bool restoreCursor);
    void beginPickColor();
    void endPickColor();
    void updateZoomCursor(bool zoomIn);
    QRgb colorUnderPointer(int x, int y);
    void drawPickerLoupe();
    void dragHandlesTo(float x, float y);
    QRgb pickedColor() const { return pickedColor_; }
    bool colorPicked() const { return colorPicked_; }

    // --- Symmetry (core_function_widget_symmetry.cpp) ------------------------------
    int mirrorType() const;
    int mirrorSectionCount() const;
    bool isMirrorGuideLocked() const;
    void setMirrorAxis(int type, bool on);
    void setMirrorSectionCount(int count);
    void setMirrorGuideVisible(bool on);
    void toggleMirrorGuideLock();

    // --- Members -----------------------------------------------------------------
    Brush* brushOf(int key, bool inSelection, int workMode) const;
    MemberPaintState* ensureMemberState(MemberInfo member);
    void setWorkMode(int mode);
    void setMemberCursorPos(MemberPos pos);
    // The working draft (adopted by loading; tests hand one in).
    void adoptDraftData(std::unique_ptr<DraftData> draft);

    // --- Frame --------------------------------------------------------------------
    void composeRegion(const IntRect* rect, int key);
    void refreshAll();
    void refreshRegion(const IntRect* rect, int key);
    void composeMirroredRegion(int key, const MirrorInfo* mirror, const IntRect* rect,
                               IntRect* accumulated);
    void drawFrame();
    void composeFrame(int width, int height, Layer* target);
    // An empty canvas shows its first frame without the storage of its
    // composed picture and tiles (they are one colour); once a frame is on
    // screen they are made here, so that the first stroke does not wait for
    // them. Makes only what is missing.
    void prepareCanvasStorage();
    void drawBrushOutline(Layer* canvasLayer);
    // The composed picture's texture for an overlay that reads it; while the
    // picture has no storage, blankPicture_ (the same colour), made on demand.
    GLuint overlaySourceTexture(Layer* canvasLayer);
    // Where the pointer is (widget logical pixels) and whether it is inside:
    // the brush outline follows it. The input Part sets both.
    void setPointerPosition(float x, float y, bool inside);
    void setOnionSkin(bool on, float opacity);
    // The light table: neighbouring frames shown faintly (the animation
    // panel and the replay of its switch).
    void setOnionSkinEnabled(bool on);
    void setOnionSkinOpacity(float opacity);

    // --- View navigation ----------------------------------------------------------
    float zoomAt(bool zoomIn, float x, float y);
    float zoomStep(bool zoomIn);
    void setZoom(float zoom);
    void zoomByDrag(float amount);
    void setRotation(float degrees);
    void resetView(int mode);
    void setViewFlipped(bool mirrored);
    void scrollTo(bool horizontal, int value);
    void constrainView(bool pullBack);
    void notifyViewChanged();
    void notifyNavigatorRefresh();
    void addTransformListener(NotifyCanvasTransform* listener);
    // A listener that goes away before the canvas (the engine facade's work).
    void removeTransformListener(NotifyCanvasTransform* listener);
    void setViewTransform(float scaleX, float scaleY, float transX, float transY, float skewX,
                          float skewY);
    float* currentViewMatrix() { return viewMatrix_; }
    const CanvasViewState& viewState() const { return viewState_; }
    static void setZoomInFlag(bool zoomIn);
    static bool zoomInFlag();
    // The navigator paints its background in this colour.
    static QRgb navigatorBackground();

    // --- Stroke commit (core_function_widget_commit.cpp) ------------------------
    // Commits the local member's stroke in progress (currentLine, strokeRect):
    // pen id and brush into the draft, the history entry, the before-state
    // snapshot, the merge, and the copy of custom brush images.
    void submitLine(int type);
    // Merges a member's rendered stroke into its current layer (its aux layer
    // in selection mode); `fragment` is null in the replay.
    void drawMemberStroke(int key, PaintSurface* strokeBuffer, PaintSurface* secondBuffer,
                          PaintSurface* mergeTarget, Brush* brush, const IntRect* rect, int type,
                          ActionFragment* fragment);
    // After every recorded entry: an autosave, or for the local painter in a
    // team room one 500 ms upload that carries every entry made meanwhile.
    void commitHistoryEntry(ActionFragment* fragment, bool flag, int key, int userId);
    // The stroke in progress and its area, as the painting code fills them
    // (the replay and tests feed strokes the same way).
    DrawLine* strokeInProgress() { return currentLine_.get(); }
    IntRect& strokeRect() { return strokeRect_; }
    bool uploadPending() const { return uploadPending_; }
    void setUploadPending(bool pending) { uploadPending_ = pending; }
    // The 500 ms upload: sends the local member's new transfer entries (at
    // most 20) with the brushes the room does not know yet.
    void sendHistoryEntryToRoom(int key);

    // --- Layer snapshots and history support (core_function_widget_snapshots.cpp)
    // The canvas's history (made at construction).
    ActionManager* history() const { return actionManager_.get(); }
    // The folder of this canvas's history data files, its own: file names are
    // numbered per canvas.
    QString historyFolder() const;
    // Stores the layer's pixels of `rect` (the whole layer when null) as the
    // history data file `fileName`; returns its full path.
    QString storeLayerSnapshot(int key, ActionFragment* entry, const QString& fileName,
                               Layer* layer, const IntRect* rect, bool async);
    // The file's pixels when it holds exactly `expectedBytes`, else null.
    std::unique_ptr<unsigned char[]> readHistoryFile(const QString& fileName,
                                                     quint32 expectedBytes);
    // False (layer unchanged) when the entry's before-state file is missing.
    bool undoEntryOnLayer(int key, ActionFragment* entry, Layer* layer);
    bool redoEntryOnLayer(ActionFragment* entry, Layer* layer);
    // sizes: old width, old height, new width, new height.
    void restoreLayersFromEntry(int key, ActionFragment* entry, const int sizes[4], bool undo,
                                int redoRateType, int undoRateType);
    void prepareUndo();
    void prepareRedo();
    bool refuseInOldRoom();
    void undoTransformStep();
    void redoTransformStep();
    bool hasHistory() const;
    // The room record's paint version (-1: no room record).
    void setRoomPaintVersion(int version) { roomPaintVersion_ = version; }

    // --- Autosave, unsaved changes, closing (core_function_widget_autosave.cpp)
    void postAutoSave();
    // localOnly: new items (the caller deletes them) holding copies of the
    // local member's own PaintMsg records with key 0.
    void collectAllActions(QList<ActionFragment*>* out, bool localOnly);
    void collectStackActions(QList<ActionFragment*>* out);
    void collectTransferQueue(std::deque<ActionFragment*>* out);
    void changePicCount(bool up);
    int latestHistoryNumber() const;
    bool hasUnsavedChanges() const;
    int savedHistoryNumber() const { return savedHistoryNumber_; }
    // The explicit save stores the number it saved at.
    void setSavedHistoryNumber(int number) { savedHistoryNumber_ = number; }
    // While the explicit save runs, autosaves are skipped.
    void setSaveRunning(bool running) { saveRunning_ = running; }
    void closeDraft();
    // The autosave worker (null for a replay-only canvas).
    AutoSaveManager* autoSaveManager() const { return autoSave_.get(); }

    // --- Draft save (core_function_widget_save.cpp) ------------------------------
    // Saves the work into its draft folder and packs the document at
    // `targetPath` (".zov" appended unless the path ends with it; an empty
    // path packs none). Nothing of the draft changes unless all of it was
    // written: on failure a toast gives the code and the history stays. After
    // a save nothing can be undone. True when saved.
    bool saveDraft(const QString& targetPath, const QString& saveKey);
    // Saves the local painter's room records as a new draft in `dataFolder`
    // (made by the caller) and packs it at `targetPath`; reports by a toast.
    void saveDraftInfo(const QString& targetPath, const QString& dataFolder, const QString& name,
                       const QString& saveKey);
    // Removes the files of "layers" and "photos" that the saved record names
    // no more.
    void pruneDraftFiles();
    bool isSaving() const { return saveRunning_; }
    // The document path saveDraft packs for `targetPath`.
    static QString documentPathFor(const QString& targetPath);

    // --- Canvas images (core_function_widget_images.cpp) -------------------------
    // The composed canvas at `scale` (at most 1; 0 or less means 0.1) over its
    // background (left out when `transparent` and the background is hidden).
    // `crop` (fractions of the canvas, may be null) narrows the image by its
    // margins, the whole canvas fitted into it. Null when it cannot render.
    std::unique_ptr<QImage> renderCanvasImage(float scale, bool transparent, const QRectF* crop);
    // renderCanvasImage at the largest scale whose visible area fits `budget`
    // bytes; with `cropToFrame` narrowed by the frame margins.
    std::unique_ptr<QImage> renderCanvasImageLimited(qint64 budget, bool transparent,
                                                     bool cropToFrame);

    // --- Exports (core_function_widget_export.cpp) ---------------------------------
    // The exporters (engine interface) the canvas reaches; installed once at
    // start-up. Without them every export fails with its message.
    static void setExportBackend(CanvasExportBackend* backend);
    static CanvasExportBackend* exportBackend();
    // The work as a layered PSD document: the composite at the canvas's full
    // size and every layer. False with `error` set (when given) on failure;
    // a failed export leaves no file.
    bool exportPsd(const QString& path, QString* error = nullptr);
    // The size of GIF or video frames (sides multiples of 16, possibly 0).
    QSize exportFrameSize(bool gif) const;
    // Starts the GIF export of the animation; the outcome is a toast
    // ("GIF生成成功" or "GIF生成失败").
    void exportGifTask(const QString& path);
    // Starts the video export; with `publish` and success the publish
    // package is written and notifyPublishWork emitted. The outcome is a
    // toast ("视频生成成功" or "视频生成失败"), also when the video adapter
    // is missing.
    void exportVideo(PublishParams* params, const QString& path, bool publish);
    // Deletes the export frame layers and pixel buffer (the next export makes
    // them again at its own size).
    void releaseExportFrames();
    // Renders frame min(index, last) of the animation into the export buffer
    // and answers it (the canvas keeps it): width x height RGBA, top row
    // first. With `publish` the cover frame also becomes "publish_cover.jpg".
    // Null when it cannot render.
    uchar* renderFrameImage(int index, bool publish, bool isGif);
    // Cancels a running GIF or video export and waits for its encoder.
    void cancelExports();
    bool exportRunning() const { return gifJob_ != nullptr || videoJob_ != nullptr; }
    // Publishing: type 1 writes the cover and the publish package (saving
    // first when there are unsaved changes: to `targetPath`, the work's
    // document, or into the draft only when it is empty); type 2 starts the
    // video export for publishing.
    void exportCoverImage(const QString& targetPath, const QString& saveKey, int type);
    PublishParams* publishParams() { return &publishParams_; }

    // --- Animation preview and frame images (core_function_widget_preview.cpp) ---
    // n > 0 becomes the number of passes; other values are ignored.
    void setPreviewLoopCount(int n);
    int previewLoopCount() const { return previewLoopCount_; }
    // Plays the animation on the canvas from the selected frame; `finished`
    // runs when the loop count is reached. Nothing (the callback dropped)
    // while a preview plays or without frames.
    void startAnimationPreview(std::function<void()> finished = nullptr);
    void scheduleNextPreviewFrame();
    void previewNextFrame();
    void finishAnimationPreview();
    // The frame at `index` as a thumbnail the caller owns; null past the end.
    QImage* frameImage(int index);

    // --- Publish package (core_function_widget_publish.cpp, _photos.cpp) --------
    bool preparePublishPackage(PublishParams& params, const QString& sourcePath, int frameCount,
                               int width, int height);
    bool exportWorkPackage(PublishParams& params, const QStringList& type0Paths,
                           const QStringList& type1Paths, int frameCount, const QString& sourcePath,
                           int width, int height);
    void collectPhotoPaths(QStringList* type0Paths, QStringList* type1Paths);

    // --- Replay control (core_function_widget_replay.cpp) ----------------------
    void createReplayManager(float scale, float drawWidth, float drawHeight, bool resetBackground,
                             bool live);
    void startDraftReplay();
    void setReplaySpeed(int speed);
    void pauseReplay();
    void resumeReplay();
    void notifyLayerCountChanged(int key);
    ReplayManager* replayManager() const { return replayManager_; }
    ReplayCanvas* replayCanvas();

    // --- Layer stack (core_function_widget_layers.cpp) -------------------------
    // Common arguments: the member key, the user id (the signed-in user's for
    // live actions), the selected animation frame (0 or less: none), the
    // record flag (write and commit a history entry) and the share flag (the
    // entry is the local painter's own and may go to the room).
    // `newId` empty: a fresh UUID; `srcId` the layer to insert above (empty
    // or unknown: the bottom). Null when the layer could not be made, the id
    // is no id or the member reached the layer limit.
    Layer* insertLayer(int key, int userId, int frameId, const QString& newId, const QString& srcId,
                       bool record, bool share);
    void addLayer(int key, int userId, int frameId, const QString& newId, bool share);
    Layer* copyLayer(int key, int userId, int frameId, const QString& newId, Layer* source,
                     bool record, int version, bool share);
    // `recorded`: clip changes of the history applied (without `record`) in
    // the direction `oldDirection` selects. Returns the changes it made.
    ClipMaskInfoList deleteLayer(int key, int userId, int frameId, const ClipMaskInfoList* recorded,
                                 bool repair, bool oldDirection, Layer* layer, bool record,
                                 bool share);
    // `lower` null: the layer right below `upper`.
    void mergeLayerDown(int key, int userId, int frameId, const MergeLayerDownAction* recorded,
                        bool oldDirection, Layer* upper, Layer* lower, int version, bool record,
                        bool share);
    void moveLayer(int key, int userId, int frameId, const google::protobuf::Any* recorded,
                   const ClipMaskInfoList* recordedClips, bool oldDirection, int from, int to,
                   bool applyRecorded, bool record, bool share);
    void renameLayer(int key, int userId, const std::string& id, const std::string& name,
                     bool record);
    void clearLayer(int key, int userId, int frameId, Layer* layer, bool record, bool share);
    void updateMemoryStatistics();
    void assignNextLayerNo(Layer* layer, int key);
    void notifyLayerContentChanged(Layer* layer);
    // Sets the clip fields of the member's layers named by `changes` to their
    // old or new values (unknown ids skipped); `united` (may be null) grows
    // by the dirty rectangle of every layer that changed.
    void applyClipChanges(int key, const ClipMaskInfoList& changes, bool oldDirection,
                          IntRect* united);

    // --- Layer properties and background (core_function_widget_layer_props.cpp)
    void setLayerVisible(int key, int userId, Layer* layer, bool hide, bool record, int frameId,
                         bool share);
    // The live slider passes record false and refreshFrames false while it
    // drags, then changeLayerOpacity once with the opacity it started from.
    void setLayerOpacity(int key, int userId, Layer* layer, float opacity, bool record, int frameId,
                         bool share, bool refreshFrames);
    void changeLayerOpacity(int key, int userId, int frameId, Layer* layer, float opacityBefore,
                            bool share);
    // False when nothing changed (same mode, or refused in an old room).
    bool setLayerBlendMode(int key, int userId, int frameId, Layer* layer, int mode, bool record,
                           bool share);
    void setLayerLockAlpha(int key, int userId, int frameId, Layer* layer, bool lock, bool record,
                           bool share);
    void setLayerLocked(Layer* layer, bool lock);
    // With `recordedClips`: applies them (and files `recorded` when
    // recording); otherwise sets or clears the clipping mask of `layer`.
    void setClipMask(int key, int userId, int frameId, const google::protobuf::Any* recorded,
                     const ClipMaskInfoList* recordedClips, bool oldDirection, Layer* layer,
                     bool set, bool record, bool share);
    void setBackgroundHidden(int key, int userId, int frameId, bool hide, bool record, bool share);
    void setBackgroundColor(int key, int userId, int frameId, QRgb color, bool record, bool share);
    bool isBackgroundHidden() const;
    QRgb backgroundColor() const;
    void syncFrameBackground();

    // --- Canvas size (core_function_widget_canvas_size.cpp) --------------------
    // Resamples (`change.image`) or re-places the member's layers at the new
    // size. False when nothing changed: the same size, or a size outside
    // 1 ... the texture limit (sizes may come from records).
    bool changeCanvasSize(int key, int userId, const CanvasSizeChange& change, bool record,
                          bool share);
    // The dirty rectangle of a resampled layer, grown to whole pixels.
    static IntRect resampledDirtyRect(const IntRect& rect, int oldWidth, int oldHeight,
                                      int newWidth, int newHeight);

    // --- Bucket (core_function_widget_bucket.cpp) ------------------------------
    // Fills the connected area around the seed (x, y), relative to the
    // rectangle's corner; rectangle and seed in GL coordinates. Version 0
    // records fill over the whole canvas. Returns the changed rectangle in
    // canvas coordinates (empty: nothing done).
    IntRect floodFill(const google::protobuf::Any* recorded, int key, int userId, int frameId,
                      Layer* layer, int x, int y, int left, int top, int right, int bottom,
                      quint32 color, bool sampleAll, bool record, int version, bool share);

    // --- Filters (core_function_widget_filters.cpp) ----------------------------
    // Filter types are FilterAction.FilterType (0 to 12); each takes its own
    // parameter message (FilterAction's nested messages: opposition and
    // bright-to-transparency NoneParams or none, dispersion SimpleParams or
    // DispersionParams). A message of another kind is refused.
    //
    // Starts or refreshes the live preview of a filter on `layer` (the local
    // member's current layer): a copy of the layer in the stroke surface is
    // filtered and shown in the layer's place. `params` stays the caller's;
    // the canvas keeps it until the preview ends. False (nothing changes)
    // without a layer, during another edit, or for a refused message.
    bool startFilterPreview(Layer* layer, int type, google::protobuf::Message* params);
    // Ends the preview with its own type (nothing without a preview).
    void finishFilter(bool apply, bool record);
    // apply: the preview replaces the layer's pixels; record: a FilterAction
    // entry with the whole layer as its before-state. Both are refused with
    // a toast for colour balance in rooms of paint version 3 or less; the
    // preview is discarded in every case.
    void finishFilterOfType(bool apply, int type, bool record);
    // A recorded filter applied to `layer` (replay): with `record` the record
    // is filed (copied) as an undoable entry over the whole layer, whose
    // before-state is stored first, even when its type or parameters are
    // refused, so that the member's history keeps its order. `params` is the
    // record's packed parameter message (empty when it has none).
    void applyFilterAction(int key, int userId, const google::protobuf::Any* recorded, Layer* layer,
                           int type, const google::protobuf::Any& params, bool record, bool share);
    // One filter over `source` (the layer's own surface when `inPlace`) with
    // the member's second buffer as the scratch. False when no pass ran: an
    // unknown type (the layer is still marked wholly dirty) or a refused
    // message (nothing changes).
    bool renderFilter(int key, Layer* layer, PaintSurface* source, bool inPlace, int type,
                      const google::protobuf::Message* params);
    // The running preview's parameter message; null without a preview.
    google::protobuf::Message* currentFilterParams() const { return filterParams_; }
    // The whole layer as the entry's before-state file, written in the
    // background.
    void storeWholeLayerSnapshot(int key, ActionFragment* entry, Layer* layer);

    // --- Flip (core_function_widget_flip.cpp) ----------------------------------
    // `layerId` empty: every layer of the member; type 1 vertical, else
    // horizontal. Layers and their dirty rectangles mirror in place.
    void flipLayers(int key, int userId, int frameId, bool record, const std::string& layerId,
                    bool share, int type);
    // The live action: the whole canvas or the local member's current layer,
    // recorded and shared.
    void flip(int key, bool wholeCanvas, int type);

    // --- Place-photo and deformation replays (core_function_widget_quads.cpp,
    //     core_function_widget_deform_replay.cpp, core_function_widget_photos.cpp)
    // Redraw one recorded placement or deformation into a layer. When the
    // record asks for a new layer (`newLayer`), the result goes into a new
    // layer with `newLayerId` above `target`; a record whose new layer cannot
    // be made (the layer limit, an id that is no id) is dropped. `quad` is the
    // surface's vertex array of the textured quad: six vertices (x, y, z) in
    // canvas pixels, (top-left, bottom-left, top-right, top-right,
    // bottom-left, bottom-right) of the content. An empty `photoPath` draws a
    // small placeholder of one random colour.
    void drawPhotoInQuad(int key, int userId, int frameId, const PlacePhotoActionV3* action,
                         Layer* target, const QString& photoPath, const float quad[18], int version,
                         bool share);
    // moveMode 1: the selected pixels leave their place.
    void drawSelectionInQuad(int key, int userId, int frameId, const PlacePhotoActionV3* action,
                             Layer* target, const float quad[18], int moveMode, bool share);
    void drawLayerInQuad(int key, int userId, int frameId, const PlacePhotoActionV3* action,
                         Layer* target, const float quad[18], bool share);
    // The deformation replays do nothing without a DeformationAction.
    // `recorded` is the history record as the caller holds it (filed as the
    // new entry with the record flag).
    void deformSelectionFromRecord(int key, int userId, int frameId,
                                   const google::protobuf::Any* recorded,
                                   const DeformationAction* action, Layer* target, bool copy,
                                   bool record, bool share);
    void deformLayerFromRecord(int key, int userId, int frameId,
                               const google::protobuf::Any* recorded,
                               const DeformationAction* action, Layer* target, bool record,
                               bool share);
    // Version above 2: the photo file holds a PNG with every byte inverted;
    // when it cannot be read nothing changes.
    void deformPhotoFromRecord(const google::protobuf::Any* recorded, int key, int userId,
                               int frameId, const DeformationAction* action, Layer* target,
                               const QString& photoPath, int version, bool record, bool share);
    // The file a record's picture name refers to: the name must be a bare
    // file name; it is looked up in the draft's photos folder, then (older
    // drafts) in the draft's folder itself. Empty when the name is refused or
    // no such file lies inside those folders.
    QString photoFilePath(const std::string& imagePath) const;

    // --- Undo and redo (core_function_widget_undo*.cpp) ------------------------
    // One step of the member's history. False only when the user's step was
    // refused because history files are still being written (never while
    // replaying); true otherwise, also when nothing happened.
    bool undo(int key, bool number, bool replaying);
    bool redo(int key, bool number, bool replaying);
    // Outside team rooms always; in a room only for the user the room gave
    // the local member key to (else a toast).
    bool checkControl();
    // The room record's pairing of a member key with a user id (a member
    // record of the room data is made or changed).
    void setRoomMemberUser(int key, int userId);

    // --- Team room (core_function_widget_room.cpp) -----------------------------
    // The room protocol of this canvas, made with a room canvas and deleted
    // with it; null outside rooms. Guarded: the canvas detaches it first.
    TandemHelper* teamHelper() const;
    // Where the canvas's room frames go: the socket of the work book that
    // shows this canvas. Without one every send fails.
    using RoomSender = std::function<bool(const QByteArray& frame)>;
    void setRoomSender(RoomSender sender);

    // TandemCanvas.
    QSharedPointer<RoomInitData> room() const override;
    void onRoomPaintBroadcast(std::unique_ptr<PaintData> data, bool live) override;
    void onRoomPaintResponse(std::unique_ptr<SendPaintDataResponse> response) override;
    void setRoomData(QSharedPointer<RoomInitData> room) override;
    void replaceRoomData(QSharedPointer<RoomInitData> room) override;
    void upsertRoomMember(const RoomMember& member) override;
    void removeRoomMemberByUser(const RoomUserNotice& notice) override;
    void removeRoomMemberByKey(int memberId) override;
    QMap<int, Layer*> memberLayers() const override;
    void applyRoomHistoryData(const HistoryPaintItem& item) override;
    void applyRoomHistoryFile(std::unique_ptr<HisPData> record) override;
    void notifyStartReplayMultiPaint() override;

    bool isMemberLayerVisible(int key) const;
    void setLayerVisibleOfMember(int key, bool visible);
    // Room history and sequence state, for the work and for tests.
    int roomSyncPos() const;
    bool roomLiveReady() const;
    int pendingRoomMessageCount() const;
    void requestRoomHistory();
    // Sends encoded frames in order on the room socket; stops at the first
    // refused one. True when every attempted send succeeded.
    bool sendRoomFrames(const QList<QByteArray>& frames);

    // --- Animation frames (core_function_widget_frames.cpp) --------------------
    // A frame is a visibility setting of the local member's layers. The
    // operations that change the list take the key of the painter whose
    // history records them and a record flag (file the record, then an
    // autosave); undo, redo and the replay pass it clear. Frames are kept in
    // a team room but never applied to the layers there. Ids and indices
    // from records are checked: unknown ids do nothing.
    //
    // Shows the frame's layers (a layer the frame does not list is hidden at
    // opacity 1); null does nothing.
    void applyFrameVisibility(const GifFrameData* frame);
    // Selects and shows the frame; an id not in the list does nothing.
    void setCurrentFrame(int frameId);
    // Whether a recorded action's frame is not the one on screen.
    bool isOtherFrame(int frameId) const;
    // Inserts a frame after `srcFrameId` (-1: the selected frame; not in the
    // list: first) with id `frameId` (-1: a new one) and selects it. Its map
    // is `visLayers`, else a copy of the source frame's, else the current
    // layers'. Returns the new id; 0 when refused (an id in use or no id).
    int addFrame(int key, int srcFrameId, int frameId, const VisLayerMap* visLayers, bool bgVisible,
                 bool record);
    void deleteFrame(int key, int frameId, bool bgVisible, bool record);
    // Takes the listed frames out from the last to the first, then selects
    // `showFrameId`, or with -1 the frame the last removal selected.
    void deleteFrames(int key, int showFrameId, const QList<int>& frameIds, bool record);
    // Nothing when the indexes are equal; else moveFrame.
    void reorderFrame(int key, int from, int to, bool alreadyMoved, bool record);
    // Moves the frame at `from` to `to` (unless the view moved it already)
    // and tells the frame view; indexes outside the list are refused.
    void moveFrame(int key, int from, int to, bool alreadyMoved, bool record);
    // The frame clipboard; an empty list leaves it as it is.
    void copyFrames(const QList<int>& frameIds);
    const QList<int>& copiedFrames() const { return copiedFrames_; }
    // Copies the clipboard's frames after `afterFrameId`; with `recorded`
    // (redo) the recorded frames come back with their ids and maps instead.
    void pasteFrames(int key, int afterFrameId, const CopyFramesAction* recorded, bool bgVisible,
                     bool record);
    // One frame per layer of the member, after `afterFrameId`; with
    // `recorded` (redo) the recorded frames instead. The selection stays.
    void layersToFrames(int key, int afterFrameId, const LayerToFrameAction* recorded, bool record);
    // Every frame takes the layer's visibility.
    void setLayerVisibleInAllFrames(int key, const std::string& layerId, bool visible, bool record);
    // The listed frames take the layer's visibility.
    void applyLayerVisibleInAllFrames(int key, const std::string& layerId,
                                      const QList<int>& frameIds, bool visible, bool record);

    // --- Selection mode and transform controls (core_function_widget_selection.cpp)
    // The member paints a lasso selection on its overlay (40 % black; the
    // erased parts are the selection). Its work mode and drawing brush are
    // kept and given back by endSelection.
    void beginSelection(int key);
    // clearHistory drops the selection strokes and clears the overlay.
    void endSelection(bool redraw, bool clearHistory, int key);
    // A fresh selection for the local member: nothing selected.
    void resetSelectionLayer();
    // The replay of a recorded move of selected pixels: the pixels of `layer`
    // inside the selection are drawn back into it through `matrix`, 16 floats
    // of a 4 x 4 matrix in row-major order (rows (m0, m1, 0, m2), (m3, m4, 0,
    // m5), (0, 0, 1, 0), (m6, m7, 0, 1) for a 3 x 3 placement) that maps canvas
    // pixels. Mode 1 cuts them out first; any other mode copies.
    void liftSelectedPixels(Layer* layer, const float* matrix, int mode);
    // The clean-up of every transform, applied or cancelled.
    void clearTransform();
    // Only while a transform runs. At the layer limit the option is refused
    // with a toast and `onRefused` (may be null) is called.
    void setTransformAsNewLayer(bool asNewLayer, int key, const std::function<void()>* onRefused);
    // The edit in progress as a tool change sees it: 0 none, 1 selection mode
    // without a stroke yet, 2 selection mode with strokes, 3 a transform.
    int operationState() const;
    bool inSelectionMode() const { return selectionMode_; }
    // The transform tool bar: mirror, kind of deformation, back to the start.
    // Nothing (only the redraw of setDeformationType) without a transform.
    void flipDeformation(bool horizontal);
    void setDeformationType(int type);
    void deformationSnapshot();

    // --- Transforms (core_function_widget_transform.cpp) -----------------------
    // Starts a transform: kind 0 a picture, 1 a text image (`picture` given),
    // 2 the local member's current layer, 3 the lifted selection. False when
    // a transform runs already, when there is nothing to transform, and, with
    // `check`, when the content is wholly transparent (the transform is then
    // cancelled at once).
    bool importImage(std::unique_ptr<QImage> picture, int kind, bool check);
    // Lifts the selected pixels of the current layer (mode 0 copies, 1 cuts
    // them out) and starts their transform.
    bool setSelectionMode(int mode);
    // The free transform of the current layer; false when it has no pixel.
    bool startTransformSelection();
    // Commits (apply) or cancels the running transform; reselect enters
    // selection mode again afterwards.
    void finishTransform(bool apply, bool reselect);
    // Writes the placed picture of `entry` as an inverted PNG into the draft's
    // photos folder under the entry's photo id; answers the file's MD5 (null
    // without a picture or entry).
    QString savePlacedPhoto(ActionFragment* entry);
    int transformKind() const { return transformKind_; }
    // The picture being placed (kinds 0 and 1), after its scale-down.
    const QImage* placedImage() const { return placedImage_.get(); }
    // The area the transform's content was first drawn into.
    const IntRect& transformRect() const { return transformRect_; }
    // 0 the selection is copied, 1 it was cut out of its layer.
    int selectionTransformMode() const { return selectionTransformMode_; }

    // --- Recovery (core_function_widget_recovery.cpp) --------------------------
    void recoverDraft();
    void restoreActiveLayer(int key, const std::string& id);

Q_SIGNALS:
    void refreshNavMap();
    void notifyReloadAllLayersThumb();
    void layerCountChanged(int key);
    void layerClipMaskChanged();
    void pickColorComplete(int newColor);
    void autoSaveDataChanged();
    void notifyLayerOperateEnable(bool enable);
    void replayProcessChanged(int persent);
    void replayComplete();
    void loadDraftFailed(QString reason);
    void bgColorChanged(int newColor);
    void bgVisibleChanged(bool isHide);
    void notifyImageReady(uchar* img);
    void memberChanged();
    void checkShouldOpenGifMakeView(bool open);
    void notifyGifMakeViewDataSetChanged(bool reload, bool refreshThumb, bool scrollToCurrSelItem);
    void onStartPreviewGif();
    void notifyGetMPHistoryData(int paintIndex, int roomId);
    void notifyPublishWork(PublishParams* params);
    void notifyImportImage(QImage* img);
    void notifyLockLayerOpt(bool lock);
    void notifyActiveLayerChanged(int key, Layer* activeLayer);

public Q_SLOTS:
    // The navigator moved the view.
    void onViewAreaChanged();
    // A pen entered (true) or left (false) proximity; the application shell
    // connects its tablet signal here.
    void onTabletProximity(bool active);
    // After each history data file written: trims the member's history when
    // it passed its limits.
    void freeRedoUndoCache(int key);
    // An export's provider asks for a frame (queued from the encoder's
    // thread): renders it and answers with notifyImageReady.
    void onExportFrameRequested(int index, bool publish, bool drawWaterMark, bool isGif);
    // The encoders' outcomes (queued from their threads).
    void onGifExportFinished(bool success);
    void onVideoExportFinished(bool success);

protected:
    bool event(QEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    // Replaces target's pixels by source's (opacity 1, no blending), the view
    // set to the layer's size; surfaces of the layer's size are copied byte
    // for byte.
    void copyLayerPixels(PaintSurface* target, PaintSurface* source, const Layer* layer);
    // The pointer came onto the canvas (an Enter event, with its position
    // in widget pixels when it carries one).
    void enterAt(QEvent* event);
    // Loading.
    void createLoadObjects();
    void onLoadDraftFailed(const QString& reason);
    // Painting by work mode.
    void beginPaintStroke(double x, double y, double pressure);
    void continuePaintStroke(double x, double y, double pressure);
    void finishPaintStroke(double x, double y, double pressure);
    const MirrorInfo* strokeMirror() const;
    IntRect* renderStroke(Brush* brush, bool final);
    // Draws the dabs of the input events since the last frame into the stroke
    // buffer and marks their area for composition (see continuePaintStroke).
    void drawPendingDabs();
    void fillBucketAt(int seedX, int seedY, quint32 color, bool sampleAll);
    // Dispatch.
    void strokeBegin(double x, double y, double pressure);
    void strokeMove(double x, double y, double pressure);
    void strokeEnd(double x, double y, double pressure);
    void rotateByDrag(double x, double y);
    void takePress(Qt::MouseButton button);
    void endBarrelPick();
    void commitPickedColor();
    void buildCursors();
    void onCurrentLayerChanged(int key, Layer* layer, bool sameId);
    void drawShapeOutline();
    QRectF canvasScreenBox() const;
    void markWholeWidgetForRepair();

    // The history manager (team flag, local member key) and, for new canvases
    // and opened drafts, an emptied history cache folder.
    void createHistory();
    void deleteHistory();
    void connectHistoryWriter();     // PaintDataHelper::notifyFreeRedoUndoCache
    void disconnectHistoryWriter();  // everything of PaintDataHelper
    // The autosave worker: started at construction; stopping drops a waiting
    // snapshot, and destroying the manager joins its thread with a bound.
    void startAutoSave();
    void requestAutoSaveStop();
    void stopAutoSaveWorker();
    // Seams for the replay manager, wired when it lands: each does nothing
    // (or answers "none") until then.
    void stopReplay();           // ReplayManager::stop() and delete
    bool replayPlaying() const;  // ReplayManager::isPlaying()
    bool replayHeld() const;     // ReplayManager::isHeld()
    bool replayInTeamHistoryMode() const;
    void publishNavigatorSource(bool set);  // the navigator's tile cache and canvas layer

    // Stroke commit.
    void copyCustomBrushImages(const Brush& brush);
    bool uploadPending_ = false;

    // History support.
    int roomPaintVersion_ = -1;

    // Autosave.
    int savedHistoryNumber_ = 0;
    bool saveRunning_ = false;

    // Draft save: the snapshot, layer files, cover and document, then the
    // commit; 0 or the failure code. `written` gets the layers it saved.
    int writeFullSave(const QString& document, const QImage& cover, QList<Layer*>* written);

    // Replay.
    friend class CanvasReplayAdapter;
    ReplayManager* replayManager_ = nullptr;  // owned (deleteLater after a recovery)
    std::unique_ptr<CanvasReplayAdapter> replayAdapter_;
    QMap<int, MemberMarker> memberMarkers_;

    // Layer stack.
    clip_group_rules::ClipStack clipStackOf(int key);
    // Applies a rule's changes to the layers and lists them for the history.
    ClipMaskInfoList applyClipRuleChanges(int key, const clip_group_rules::ClipChanges& changes,
                                          IntRect* united);
    void frameViewChanged();
    void refreshFrameLayers(int frameId);

    // Animation frames.
    // Gives the frame list the operations of the animation view.
    void installAnimationOps();
    GifFrameData* frameById(int id) const;
    // A frame id a record may re-create: positive and not in use.
    bool isFreeFrameId(int id) const;
    // Whether `count` new ids still fit above the largest id.
    bool frameIdsLeft(int count) const;
    QList<int> copiedFrames_;
    void updateStatisticsForKind();

    // Place-photo and deformation replays.
    // The layer that receives a recorded placement: `target`, or a new layer
    // above it when the record asks for one (`*created` then true). Null when
    // there is no target or the new layer cannot be made.
    Layer* placementReceiver(int key, int userId, int frameId, bool newLayer,
                             const std::string& newLayerId, Layer* target, bool share,
                             bool* created);
    // Renders `source` deformed as the record says into `out` (canvas
    // sized); returns where the content was and is, clamped to the canvas.
    IntRect renderRecordedDeformation(const DeformationAction& action, PaintSurface* out,
                                      RenderTexture* source);
    // Files a copy of `recorded` (or the action packed for the member when
    // there is none) as an undoable entry covering `rect`.
    ActionFragment* fileRecordedDeformation(const google::protobuf::Any* recorded,
                                            const DeformationAction& action, int key, int userId,
                                            int frameId, const IntRect& rect, bool share);
    // The selected pixels leave `target`: what lies outside `mask` is drawn
    // into `aside`, the layer cleared and that merged back.
    void cutSelection(Layer* target, Layer* mask, PaintSurface* aside);
    // Marks `rect` on the target and the receiving layer, recomposes it for
    // the member and asks for a redraw.
    void finishPlacement(int key, Layer* target, Layer* receiver, const IntRect& rect);
    // A photo file's picture, decoded as PNG only; `inverted`: every byte of
    // the file is inverted first. A null image when it cannot be read.
    static QImage readPhotoPicture(const QString& path, bool inverted);
    // What a record without a picture draws: 10 x 10 pixels of one colour
    // whose alpha, red, green and blue are each drawn from 0 to 254.
    static QImage placeholderPicture();

    // Undo and redo: the common step and the record families; each family
    // answers whether it knew the record.
    bool historyStep(int key, bool number, bool replaying, bool undo);
    bool applyLayerRecord(UndoStep& step);
    bool applyPlacementRecord(UndoStep& step);
    bool applyFrameRecord(UndoStep& step);

    // Filter preview.
    google::protobuf::Message* filterParams_ = nullptr;  // the caller's
    Layer* filterLayer_ = nullptr;
    int filterType_ = 0;

    // Selection mode and transforms.
    // Fills the member's overlay with 40 % black: nothing is selected.
    void prepareSelectionOverlay(Layer* overlay);
    // Deletes the transform's own objects (controller, picture texture).
    void releaseTransformObjects();
    QMap<int, int> savedWorkModes_;            // by member key, before selection mode
    QMap<int, Brush*> selectionSavedBrushes_;  // by member key (not owned)
    RenderTexture* transformImage_ = nullptr;  // owned for kinds 0 and 1
    std::unique_ptr<QImage> placedImage_;
    IntRect transformRect_;
    int selectionTransformMode_ = 0;

    // Exports and the animation preview.
    Layer* exportFrames_[2] = {nullptr, nullptr};  // owned, export frame size
    std::unique_ptr<uchar[]> exportBuffer_;
    std::unique_ptr<CanvasExportJob> gifJob_;
    std::unique_ptr<CanvasExportJob> videoJob_;
    PublishParams* videoParams_ = nullptr;
    QString videoPath_;
    bool videoPublish_ = false;
    QSize videoSize_;
    int previewLoopCount_ = 1;
    std::shared_ptr<GifAllFrameData> previewFrames_;  // a copy while the preview plays
    int previewStartFrameId_ = 0;
    int previewIntervalMs_ = 100;
    int previewNextIndex_ = 0;
    int previewPasses_ = 0;
    // Each preview's timers carry its number: a stopped preview's last
    // timer must not drive a preview started after it.
    quint64 previewGeneration_ = 0;
    std::function<void()> previewFinished_;
    Layer* frameImageLayer_ = nullptr;  // owned, thumbnail size

    // Recovery.
    // Puts a layer's file, read and decompressed beforehand (off this
    // thread), into the layer.
    void loadLayerData(Layer* layer, bool compressedOlderData, DecodedLayerData& decoded,
                       LayerDataPrefetch* prefetch = nullptr);
    void finishRecovery();
    void failRecovery();

    // Team room internals (core_function_widget_room.cpp).
    void startRoomLoad();
    void buildMemberStates(const QList<RoomMember>& members, bool giveLayers);
    void restoreTransferQueue();
    // True when the message was taken or dropped, false when it must wait.
    bool takeRoomBroadcast(PaintData* data, bool startReplay);
    bool takeRoomResponse(SendPaintDataResponse* response);
    void drainPendingRoomMessages(bool startReplay);
    void queueRoomMessage(std::unique_ptr<QObject> message);
    // `senderId` is the user the room names for the payload (the connection
    // that sent it); its records apply only to layers that user controls.
    void applyRoomPaint(const QByteArray& payload, bool startReplay, bool autosave, int senderId);
    std::optional<QByteArray> decodeRoomPaint(const QString& content, int senderId);
    std::optional<QByteArray> readRoomHistoryFile(const QByteArray& chunk, int senderId);
    void sendUserInfoToRoom();
    void sendBrushToRoom(const DrawLine& line, int paintVersion, std::vector<BrushMsg>* brushMsgs,
                         QList<int>* penIds);
    // Whether the room gives member key `key` to user `userId` now.
    bool roomUserControls(int key, int userId) const;
    void markRoomPens(const QList<int>& penIds, bool* marked);
    bool recovering_ = false;
    QCursor recoveryCursor_;

    // Parameters.
    int canvasKind_ = 1;
    int newWidth_ = 0;
    int newHeight_ = 0;
    int newPpi_ = 0;
    QString draftPath_;
    QString dataFolder_;
    DraftData* handedDraft_ = nullptr;
    bool inTeamRoom_ = false;
    // The picture of a canvas made from one; it stays the opener's, which
    // keeps it until the canvas has loaded.
    const QImage* picture_ = nullptr;

    // Owned objects.
    std::unique_ptr<LayerCompositor> compositor_;
    PaintSurface* strokeSurface_ = nullptr;   // owned
    PaintSurface* scratchSurface_ = nullptr;  // owned
    Layer* overlayLayer_ = nullptr;           // owned
    PaintSurface* overlaySurface_ = nullptr;  // the overlay layer's
    PaintSurface* mergeSurface_ = nullptr;    // owned
    std::unique_ptr<StrokeSampler> sampler_;
    std::unique_ptr<CanvasMemberTable> memberTable_;
    std::unique_ptr<DraftData> draftData_;
    std::unique_ptr<FilterRenderer> filterRenderer_;
    QOpenGLVertexArrayObject* vao_ = nullptr;
    CanvasView* view_ = nullptr;
    bool ownsView_ = false;
    std::unique_ptr<ActionManager> actionManager_;
    std::unique_ptr<AutoSaveManager> autoSave_;
    VertexArrayPool* vertexPool_ = nullptr;
    QCursor eyedropperCursor_;
    QCursor rotateCursor_;
    QCursor bucketCursor_;
    QCursor zoomInCursor_;
    QCursor zoomOutCursor_;
    QCursor savedCursor_;
    std::vector<float> zoomLevels_;
    float identity_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float viewMatrix_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::unique_ptr<float[]> aspectMargins_;
    uchar* pixelUnderPointer_ = nullptr;
    PublishParams publishParams_;
    CanvasViewState viewState_;
    QList<NotifyCanvasTransform*> transformListeners_;
    BrushRegistry::SavedState savedBrushes_;

    // Loading.
    bool loaded_ = false;
    bool loadFailed_ = false;
    bool hostReportsLoadFailure_ = false;
    bool createdThisSession_ = false;
    bool savedOnDisk_ = false;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    int roomUserLimit_ = 0;
    std::unique_ptr<CanvasRoomState> room_;  // room canvases only
    QString historyFolder_;
    std::unique_ptr<CompositorLayerSource> layerSource_;
    std::unique_ptr<FrameListModel> frameList_;

    // The stroke in progress.
    std::unique_ptr<DrawLine> currentLine_;
    std::unique_ptr<DrawLine> rawLine_;
    int smoothedCount_ = -1;
    int stabilizer_ = 0;
    IntRect strokeRect_;
    IntRect segmentRect_;
    // Samples of the stroke whose dabs are not drawn yet.
    bool dabsPending_ = false;
    int moveCounter_ = 0;
    bool moved_ = false;
    int submittedStrokes_ = 0;

    // Tool and input state.
    int workMode_ = 0;
    // A mode set while a stroke is drawn, taken up at its release (-1: none).
    int deferredWorkMode_ = -1;
    int operationState_ = 0;
    int holdTool_ = 0;
    bool selectionMode_ = false;
    int pointerSource_ = 0;
    Qt::MouseButton heldButton_ = Qt::NoButton;
    bool barrelPickActive_ = false;
    bool pointerInside_ = false;
    bool inputBlocked_ = false;
    bool canPaintAtPress_ = true;
    int moveDecimation_ = 0;
    double lastEventX_ = 0;
    double lastEventY_ = 0;
    double lastX_ = 0;  // the last position of the gesture
    double lastY_ = 0;
    float pressX_ = 0;
    float pressY_ = 0;
    float dragX_ = 0;
    float dragY_ = 0;
    int zoomDragState_ = 0;
    bool angleSnap_ = false;
    float accumulatedAngle_ = 0;
    QRgb pickedColor_ = 0;
    bool colorPicked_ = false;
    int transformKind_ = 0;

    // Identity and frame state.
    int localMemberKey_ = 0;
    int userId_ = 0;
    int canvasWidth_ = 0;
    int canvasHeight_ = 0;
    int widgetWidth_ = 0;
    int widgetHeight_ = 0;
    bool canvasReady_ = false;
    bool canvasStorageQueued_ = false;
    // One texel of the picture's colour while the picture has no storage:
    // what the brush outline reads under it then.
    std::unique_ptr<RenderTexture> blankPicture_;
    QRgb workspaceColor_ = kWorkspaceColor;
    int maxTextureSize_ = 0;
    float minZoomFactor_ = 0.6f;
    float minZoom_ = 0.6f;
    double devicePixelRatio_ = 1.0;
    GlNesting nesting_;
    RedrawThrottle redrawThrottle_;
    int updateRequests_ = 0;
};
