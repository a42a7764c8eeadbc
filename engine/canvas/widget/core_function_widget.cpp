// The canvas widget's construction and teardown, its accessors, the canvas
// set-up composition needs, and the seams where the history, autosave and
// replay subsystems attach.

#include "engine/canvas/widget/core_function_widget.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QOpenGLVertexArrayObject>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cmath>

#include "engine/canvas/compose/compositor_layer_source.h"
#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/compose/navigator_source.h"
#include "engine/canvas/compose/tiled_texture.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/replay/canvas_replay_adapter.h"
#include "engine/canvas/rules/frame_rules.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/view/view_steps.h"
#include "engine/canvas/widget/canvas_room_state.h"
#include "engine/canvas/widget/export_backend.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/action_manager.h"
#include "engine/history/auto_save_manager.h"
#include "engine/history/draft_data.h"
#include "engine/history/frame_list_model.h"
#include "engine/history/paint_cache_manager.h"
#include "engine/history/paint_data_helper.h"
#include "engine/history/replay_manager.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/render/filters/filter_renderer.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/render_texture.h"
#include "engine/render/stroke_sampler.h"
#include "engine/render/vertex_array_pool.h"
#include "foundation/file_utils.h"
#include "foundation/screen_dpi.h"
#include "foundation/setting.h"

namespace {

// One stabilizer level for the whole process: whichever widget sets it, every widget reads the
// same value.
int g_stabilizerLevel = 0;

}  // namespace

CoreFunctionWidget::CoreFunctionWidget(const ImageDraftParams& params, QWidget* parent)
    : QOpenGLWidget(parent) {
    canvasKind_ = params.kind;
    newWidth_ = params.width;
    newHeight_ = params.height;
    newPpi_ = params.ppi;
    draftPath_ = params.folderPath;
    dataFolder_ = params.dataFolder;
    handedDraft_ = params.draft;
    inTeamRoom_ = params.teamRoom;
    // The raw pointer comes from params.picture.get(), so the widget takes no ownership of that
    // object from params.
    picture_ = params.picture.get();

    // Closing the widget deletes it, which runs the destructor below.
    setAttribute(Qt::WA_DeleteOnClose, true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground, true);
    setAttribute(Qt::WA_AcceptTouchEvents, true);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setAttribute(Qt::WA_DontCreateNativeAncestors, true);
    // QOpenGLWidget keeps the framebuffer's contents between paints, so a paint need not redraw
    // everything.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    setAttribute(Qt::WA_MouseTracking, true);
    setMouseTracking(true);

    // Connections and tables.
    BrushRegistry::instance()->setCurrentMemberKey(0);
    // Only a team-room canvas decimates moves, with at least 2: if ptToPx(2) is 2.7, int() gives 2
    // and the result is 2.
    moveDecimation_ = inTeamRoom_ ? std::max(2, int(ptToPx(2))) : 0;
    userId_ = Setting::instance()->user.id;
    zoomLevels_ = viewsteps::zoomLevels();
    // The brush registry state saved here is restored in the destructor; the other kinds connect
    // the history writer, and the destructor disconnects it for exactly those kinds.
    if (canvasKind_ == 3) {
        savedBrushes_ = BrushRegistry::instance()->saveState();
    } else {
        connectHistoryWriter();
    }

    // Members.
    localMemberKey_ = 0;
    sampler_ = std::make_unique<StrokeSampler>();
    // createHistory reads inTeamRoom_, localMemberKey_ and canvasKind_, so it must follow their
    // assignment.
    createHistory();
    workspaceColor_ = kWorkspaceColor;
    vertexPool_ = VertexArrayPool::instance();
    memberTable_ = std::make_unique<CanvasMemberTable>();
    memberTable_->inTeamRoom = inTeamRoom_;
    memberTable_->separateView = canvasKind_ == 3;
    memberTable_->localMemberKey = localMemberKey_;
    // Four zeroed bytes, freed with delete[] at the end of the destructor.
    pixelUnderPointer_ = new uchar[4]();
    currentLine_ = std::make_unique<DrawLine>();
    rawLine_ = std::make_unique<DrawLine>();
    // Only a canvas made in this run can be a draft that was never saved.
    createdThisSession_ = canvasKind_ == 1;
    connect(this, &CoreFunctionWidget::loadDraftFailed, this,
            &CoreFunctionWidget::onLoadDraftFailed);
    // The picture's storage is made shortly after a frame is on screen, when
    // the window's other first paints have run too.
    connect(this, &QOpenGLWidget::frameSwapped, this, [this] {
        const Layer* picture = memberTable_ ? memberTable_->canvasLayer : nullptr;
        const PaintSurface* surface = picture ? picture->surface() : nullptr;
        // Nothing is queued while a timer is already pending, when there is no texture yet, or
        // when its storage already exists.
        if (canvasStorageQueued_ || !surface || !surface->renderTexture() ||
            surface->renderTexture()->isAllocated()) {
            return;
        }
        canvasStorageQueued_ = true;
        // The timer has this widget as context, so its callback is dropped if the widget is
        // destroyed first.
        QTimer::singleShot(100, this, [this] {
            // The flag clears before the set-up runs, so a later frame can queue another try if
            // the storage is still not allocated.
            canvasStorageQueued_ = false;
            prepareCanvasStorage();
        });
    });
    buildCursors();
    startAutoSave();
    if (inTeamRoom_) {
        // Room state exists only in a team room; the QPointer turns null if the helper is deleted
        // elsewhere, which the destructor checks.
        room_ = std::make_unique<CanvasRoomState>();
        room_->nick = Setting::instance()->user.nick;
        room_->helper = new TandemHelper(this, this);
    }
}

CoreFunctionWidget::~CoreFunctionWidget() {
    // The room protocol goes first: nothing is dispatched to a canvas that is
    // going away.
    if (room_ && room_->helper) {
        // The helper is detached from the canvas before it is deleted, so its teardown cannot call
        // back into this half-destroyed widget.
        room_->helper->setCanvas(nullptr);
        delete room_->helper.data();
    }
    // A running export's encoder waits on frames only this canvas renders:
    // it is cancelled and joined before anything it reads goes away.
    cancelExports();
    {
        // Everything in this scope runs with the widget's GL context current, because layers,
        // surfaces, framebuffers and the VAO hold GL objects.
        GlContextGuard guard(this);
        releaseExportFrames();
        delete frameImageLayer_;
        frameImageLayer_ = nullptr;
        // The table's render frame is cleared before the table is freed further down.
        memberTable_->renderFrame = nullptr;
        previewFrames_.reset();
        releaseTransformObjects();
        frameList_.reset();
        layerSource_.reset();
        compositor_.reset();
        delete strokeSurface_;
        strokeSurface_ = nullptr;
        delete scratchSurface_;
        scratchSurface_ = nullptr;
        delete overlayLayer_;
        overlayLayer_ = nullptr;
        overlaySurface_ = nullptr;
        delete mergeSurface_;
        mergeSurface_ = nullptr;
        blankPicture_.reset();

        delete memberTable_->blendSurface;
        memberTable_->blendSurface = nullptr;
        // The canvas layer is deleted here only in a team room, and its pointer is cleared before
        // free() runs.
        if (inTeamRoom_) {
            delete memberTable_->canvasLayer;
            memberTable_->canvasLayer = nullptr;
        }
        memberTable_->free();
        memberTable_.reset();

        stopReplay();

        // Kind 3 owns its view and deletes it with its framebuffer; the other kinds keep the view
        // and only release its framebuffer after withdrawing the navigator source.
        if (canvasKind_ == 3) {
            if (view_) {
                view_->deleteFramebuffer();
                delete view_;
                view_ = nullptr;
            }
            BrushRegistry::instance()->restoreState(savedBrushes_);
        } else {
            publishNavigatorSource(false);
            if (view_) {
                view_->deleteFramebuffer();
            }
        }

        if (vao_) {
            // deleteLater leaves the actual deletion to the event loop rather than doing it now.
            vao_->deleteLater();
            vao_ = nullptr;
        }
        draftData_.reset();

        // Deleting a thread that still runs aborts the program: stop the
        // worker and give it a bounded time to finish first.
        stopAutoSaveWorker();

        // The sampler and the history are released only after the autosave worker has been
        // stopped.
        sampler_.reset();
        deleteHistory();
        aspectMargins_.reset();
        filterRenderer_.reset();
    }
    // Freed after the GL scope: this buffer holds no GL object.
    delete[] pixelUnderPointer_;
    if (canvasKind_ != 3) {
        disconnectHistoryWriter();
    }
}

void CoreFunctionWidget::buildCursors() {
    // A missing pixmap falls back to a stock cursor; centre puts the hotspot at the middle, and
    // fromBottom measures hotY up from the bottom edge, so a 32-high eyedropper gets its hotspot
    // at (5, 27).
    auto load = [](const char* path, Qt::CursorShape fallback, int hotX, int hotY, bool centre,
                   bool fromBottom) {
        QPixmap pixmap(QString::fromLatin1(path));
        if (pixmap.isNull()) {
            return QCursor(fallback);
        }
        if (centre) {
            return QCursor(pixmap, pixmap.width() / 2, pixmap.height() / 2);
        }
        return QCursor(pixmap, hotX, fromBottom ? pixmap.height() - hotY : hotY);
    };
    eyedropperCursor_ = load(":/rc/svgs/xise.svg", Qt::CrossCursor, 5, 5, false, true);
    rotateCursor_ = load(":/rc/svgs/xuanzhuan.svg", Qt::SizeAllCursor, 0, 0, true, false);
    bucketCursor_ =
        load(":/rc/svgs/youqitong_cursor.svg", Qt::PointingHandCursor, 3, 2, false, false);
    zoomInCursor_ = load(":/rc/svgs/fangda.svg", Qt::CrossCursor, 0, 0, true, false);
    zoomOutCursor_ = load(":/rc/svgs/suoxiao.svg", Qt::CrossCursor, 0, 0, true, false);
}

Layer* CoreFunctionWidget::currentLayerOf(int key) const {
    // With no compositor yet, there is no current layer, and setting one is ignored.
    return compositor_ ? compositor_->currentLayer(key) : nullptr;
}

void CoreFunctionWidget::setCurrentLayerOf(Layer* layer, int key) {
    if (compositor_) {
        compositor_->setCurrentLayer(key, layer);
    }
}

// Always returns a newly allocated list the caller must delete, even with no compositor or no
// stack for the key; it is a copy, so later stack changes do not show in it.
QList<Layer*>* CoreFunctionWidget::layersOf(int key) const {
    if (!compositor_) {
        return new QList<Layer*>();
    }
    const QList<Layer*>* stack = compositor_->findLayers(key);
    return stack ? new QList<Layer*>(*stack) : new QList<Layer*>();
}

QImage* CoreFunctionWidget::layerImage(Layer* layer) {
    if (!layer) {
        return nullptr;
    }
    // toImage reads the layer's GL texture, so the context is made current first.
    GlContextGuard guard(this);
    return layer->toImage(layer->width(), layer->height(), false);
}

IntRect& CoreFunctionWidget::clampToCanvas(IntRect& rect) const {
    return framerules::clampToCanvas(rect, canvasWidth_, canvasHeight_);
}

void CoreFunctionWidget::setCanvasSize(int width, int height, bool forceFit) {
    // A zero or negative size leaves the old minimum zoom; an 800x600 widget and a 1600x1200
    // canvas give min(0.5, 0.5) * minZoomFactor_.
    if (width > 0 && height > 0) {
        minZoom_ =
            std::min(float(widgetWidth_) / float(width), float(widgetHeight_) / float(height)) *
            minZoomFactor_;
    }
    // The view is resized only once the margins and the view exist; before that only minZoom_
    // changes.
    if (aspectMargins_ && view_) {
        view_->setSizes(width, height, widgetWidth_, widgetHeight_, aspectMargins_[0],
                        aspectMargins_[1], forceFit);
    }
}

void CoreFunctionWidget::setStabilizerLevel(int level) {
    g_stabilizerLevel = level;
}

int CoreFunctionWidget::stabilizerLevel() {
    return g_stabilizerLevel;
}

void CoreFunctionWidget::scaleTransform(CanvasSizeChange* out, const ChangeCanvasSize& change,
                                        float factor) {
    if (!out) {
        return;
    }
    // Each value is truncated toward zero: 101 * 0.5 gives 50 and -3 * 0.5 gives -1. The image is
    // carried over unscaled.
    auto scaled = [factor](qint32 v) { return qint32(std::trunc(double(v) * double(factor))); };
    out->oldWidth = scaled(change.oldwidth());
    out->oldHeight = scaled(change.oldheight());
    out->newWidth = scaled(change.newwidth());
    out->newHeight = scaled(change.newheight());
    out->srcStartX = scaled(change.srcstartx());
    out->srcStartY = scaled(change.srcstarty());
    out->imgWidth = scaled(change.imgwidth());
    out->imgHeight = scaled(change.imgheight());
    out->dstStartX = scaled(change.dststartx());
    out->dstStartY = scaled(change.dststarty());
    out->image = change.image();
}

void CoreFunctionWidget::adoptDraftData(std::unique_ptr<DraftData> draft) {
    // Any draft data held before is destroyed by the move assignment.
    draftData_ = std::move(draft);
}

void CoreFunctionWidget::onCurrentLayerChanged(int key, Layer* layer, bool sameId) {
    // A change of layer identity is reported as an active-layer change; a same-id change is
    // reported as a count change, but not while a replay plays.
    if (!sameId) {
        emit notifyActiveLayerChanged(key, layer);
    } else if (!replayPlaying()) {
        emit layerCountChanged(key);
    }
    if (memberTable_ && memberTable_->onionSkinOn) {
        refreshAll();
    }
}

void CoreFunctionWidget::onTabletProximity(bool active) {
    // Acts only when the pen leaves proximity while the right button drives the barrel eyedropper.
    if (active || !(heldButton_ == Qt::RightButton && barrelPickActive_)) {
        return;
    }
    // The pen left while the barrel eyedropper was held: end it without
    // picking a colour.
    barrelPickActive_ = false;
    setCursor(Qt::BlankCursor);
    heldButton_ = Qt::NoButton;
    pointerSource_ = 0;
    requestRedraw();
}

// --- History and autosave ----------------------------------------------------------

void CoreFunctionWidget::createHistory() {
    actionManager_ = std::make_unique<ActionManager>(inTeamRoom_, localMemberKey_);
    // Every canvas numbers its history files from 1: each keeps them in a
    // folder of its own, removed with the canvas. Folders a crashed run left
    // behind go with the first canvas of the run.
    static bool s_leftoversCleared = false;
    // The static flag makes the clearing happen once per process, and only for kinds 1 and 2: if
    // the first canvas is kind 3, it waits for the first canvas of those kinds.
    if (!s_leftoversCleared && (canvasKind_ == 1 || canvasKind_ == 2)) {
        // Nothing of this run has been written yet.
        s_leftoversCleared = true;
        const QString shared = historyCacheDir();
        if (!shared.isEmpty() && QFileInfo::exists(shared)) {
            removePathUnder(tempDir(), shared);
        }
        resetHistoryCacheBytes();
    }
    historyFolder_ = newCanvasHistoryDir();
    actionManager_->setCacheFolder(historyFolder_);
}

QString CoreFunctionWidget::historyFolder() const {
    // A folder removed from under the canvas is made again before its path is handed out.
    if (!historyFolder_.isEmpty() && !QFileInfo(historyFolder_).isDir()) {
        ensureDir(historyFolder_);
    }
    return historyFolder_;
}

void CoreFunctionWidget::deleteHistory() {
    if (actionManager_) {
        // The folder is removed through the manager, so this must come before the manager is
        // reset.
        PaintCacheManager::removeFolder(actionManager_.get(), historyFolder_);
    }
    actionManager_.reset();
}

void CoreFunctionWidget::connectHistoryWriter() {
    connect(PaintDataHelper::instance(), &PaintDataHelper::notifyFreeRedoUndoCache, this,
            &CoreFunctionWidget::freeRedoUndoCache);
}

void CoreFunctionWidget::disconnectHistoryWriter() {
    // Every connection from the helper to this widget is cut, not only the one made in
    // connectHistoryWriter.
    disconnect(PaintDataHelper::instance(), nullptr, this, nullptr);
}

void CoreFunctionWidget::startAutoSave() {
    autoSave_ = std::make_unique<AutoSaveManager>();
    autoSave_->start();
}

void CoreFunctionWidget::requestAutoSaveStop() {
    if (autoSave_) {
        autoSave_->stop();
    }
}

void CoreFunctionWidget::stopAutoSaveWorker() {
    // The manager joins its thread with a bound when it is destroyed and
    // leaves a save that outlasts the bound to finish alone.
    requestAutoSaveStop();
    autoSave_.reset();
}

void CoreFunctionWidget::stopReplay() {
    // Recovery is cleared even when no replay manager exists.
    recovering_ = false;
    if (replayManager_) {
        // Signals are cut before stop(), so anything stop() emits no longer reaches this widget.
        replayManager_->disconnect(this);
        replayManager_->stop();
        delete replayManager_;
        replayManager_ = nullptr;
    }
}

bool CoreFunctionWidget::replayPlaying() const {
    return replayManager_ && replayManager_->isPlaying();
}

bool CoreFunctionWidget::replayHeld() const {
    // Paused is a state of its own: a held replay is not playing, so replayPlaying() is false for
    // it.
    return replayManager_ && replayManager_->state() == ReplayManager::Paused;
}

bool CoreFunctionWidget::replayInTeamHistoryMode() const {
    return replayManager_ && replayManager_->teamHistory;
}

void CoreFunctionWidget::publishNavigatorSource(bool set) {
    // The navigator widget reads this canvas's tile cache and canvas layer;
    // kinds 1 and 2 publish them at set-up and clear them on destruction.
    NavigatorSource& source = navigatorSource();
    if (set && memberTable_) {
        source.tiles = memberTable_->tileCache;
        source.layer = memberTable_->canvasLayer;
        source.owner = this;
    } else if (!set && source.owner == this) {
        source = NavigatorSource();
    }
}
