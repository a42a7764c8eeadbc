#pragma once

#include <QCursor>
#include <QList>
#include <QOpenGLExtraFunctions>
#include <QOpenGLWidget>
#include <QRgb>
#include <QString>
#include <memory>
#include <vector>

#include "engine/canvas/canvas_view_state.h"
#include "engine/canvas/gl_nesting.h"
#include "engine/canvas/publish_params.h"
#include "engine/canvas/redraw_throttle.h"
#include "engine/history/image_draft_params.h"
#include "engine/render/brush_registry.h"
#include "engine/render/int_rect.h"

class Brush;
class CanvasView;
class ChangeCanvasSize;
class DraftData;
class FilterRenderer;
class Layer;
class LayerCompositor;
class MirrorInfo;
class PaintSurface;
class QOpenGLVertexArrayObject;
class ActionManager;
class AutoSaveManager;
class StrokeSampler;
class VertexArrayPool;
struct CanvasMemberTable;
struct MemberPaintState;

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
//
// GUI thread only. Every GL call outside initializeGL, resizeGL and paintGL
// runs inside a GlContextGuard.
class CoreFunctionWidget : public QOpenGLWidget, protected QOpenGLExtraFunctions {
    Q_OBJECT
public:
    static constexpr QRgb kWorkspaceColor = 0xFFCACACC;

    CoreFunctionWidget(const ImageDraftParams& params, QWidget* parent = nullptr);
    ~CoreFunctionWidget() override;

    // --- Context and redraw ---------------------------------------------------
    void makeCurrentNested();
    void doneCurrentNested();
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
    int operationState() const { return operationState_; }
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

    // The least of the canvas set-up that composing needs (the loading of a
    // work builds on it): the compositor sized to the canvas, the canvas
    // layer, the merge surface, the blend scratch when `blendScratch` (works
    // of version above 24), the tile cache and the local member. Needs the
    // context (use a GlContextGuard). Marks the canvas ready.
    void setUpCanvas(int width, int height, bool blendScratch);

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
    void drawBrushOutline(Layer* canvasLayer);
    // Where the pointer is (widget logical pixels) and whether it is inside:
    // the brush outline follows it. The input Part sets both.
    void setPointerPosition(float x, float y, bool inside);
    void setOnionSkin(bool on, float opacity);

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
    void setViewTransform(float scaleX, float scaleY, float transX, float transY, float skewX,
                          float skewY);
    float* currentViewMatrix() { return viewMatrix_; }
    const CanvasViewState& viewState() const { return viewState_; }
    static void setZoomInFlag(bool zoomIn);
    static bool zoomInFlag();
    // The navigator paints its background in this colour.
    static QRgb navigatorBackground();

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

protected:
    bool event(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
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
    void freeRedoUndoCache(int key);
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

    // Tool and input state.
    int workMode_ = 0;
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
    int transformKind_ = 0;

    // Identity and frame state.
    int localMemberKey_ = 0;
    int userId_ = 0;
    int canvasWidth_ = 0;
    int canvasHeight_ = 0;
    int widgetWidth_ = 0;
    int widgetHeight_ = 0;
    bool canvasReady_ = false;
    QRgb workspaceColor_ = kWorkspaceColor;
    int maxTextureSize_ = 0;
    float minZoomFactor_ = 0.6f;
    float minZoom_ = 0.6f;
    double devicePixelRatio_ = 1.0;
    GlNesting nesting_;
    RedrawThrottle redrawThrottle_;
    int updateRequests_ = 0;
};
