// Loading a work: nothing loads before the first sized resize, when the
// context exists and the surface has a size. That resize creates the
// compositor and the frame list, then by the kind of the parameters makes a
// blank draft, loads a stored one, or (a replay canvas) starts the replay of
// its draft. setupCanvas sizes the canvas and its working surfaces for
// every kind and for later size changes.

#include <QDebug>
#include <QDir>
#include <QMetaObject>

#include "engine/canvas/compose/compositor_layer_source.h"
#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/compose/tiled_texture.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/notices/toast.h"
#include "engine/canvas/rules/paint_rules.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/widget/canvas_room_state.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/draft_data.h"
#include "engine/history/frame_list_model.h"
#include "engine/history/member_history.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/ExportDraftInfoModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/render/filters/filter_renderer.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/stroke_sampler.h"
#include "foundation/setting.h"

namespace {

int g_layerLimit = paintrules::kLayerLimit;

}  // namespace

int CoreFunctionWidget::layerLimit() {
    return g_layerLimit;
}

void CoreFunctionWidget::resizeGL(int /*w*/, int /*h*/) {
    createLoadObjects();
    // Qt hands the logical size; the viewport is in device pixels.
    const int w = width();
    const int h = height();
    if ((w == widgetWidth_ && h == widgetHeight_) || w == 0 || h == 0) {
        return;
    }
    widgetWidth_ = w;
    widgetHeight_ = h;
    const qreal ratio = devicePixelRatioF();
    memberTable_->viewportWidth = int(widgetWidth_ * ratio);
    memberTable_->viewportHeight = int(widgetHeight_ * ratio);
    if (loaded_) {
        setCanvasSize(canvasWidth_, canvasHeight_, true);
        requestRedraw();
    } else {
        loaded_ = true;
        switch (canvasKind_) {
            case 1:
                if (inTeamRoom_) {
                    // The room load starts once the room's data is there too.
                    setRoomData(nullptr);
                    break;
                }
                createBlankDraft(newWidth_, newHeight_);
                if (picture_ && !picture_->isNull()) {
                    emit notifyImportImage(const_cast<QImage*>(picture_));
                }
                break;
            case 2:
                if (handedDraft_) {
                    draftData_.reset(handedDraft_);
                    handedDraft_ = nullptr;
                }
                if (draftData_) {
                    loadDraft();
                }
                break;
            case 3:
                if (handedDraft_) {
                    draftData_.reset(handedDraft_);
                    handedDraft_ = nullptr;
                }
                if (!draftData_) {
                    return;
                }
                if (draftData_->load() && !draftData_->recordsDamaged()) {
                    startDraftReplay();
                } else {
                    emit loadDraftFailed(QStringLiteral("加载失败"));
                }
                break;
            default:
                break;
        }
    }
    constrainView(false);
    notifyViewChanged();
}

void CoreFunctionWidget::createLoadObjects() {
    if (!compositor_ && view_) {
        auto* callback =
            new LayerCompositor::CurrentLayerCallback([this](int key, Layer* layer, bool sameId) {
                onCurrentLayerChanged(key, layer, sameId);
            });
        compositor_ =
            std::make_unique<LayerCompositor>(view_, int(workspaceColor_), callback, vao_);
        compositor_->setSignedInUserId(userId_);
        layerSource_ = std::make_unique<CompositorLayerSource>(compositor_.get());
        frameList_ = std::make_unique<FrameListModel>(layerSource_.get(), localMemberKey_);
        installAnimationOps();
    }
    if (!filterRenderer_ && view_) {
        filterRenderer_ = std::make_unique<FilterRenderer>(view_, vao_);
    }
}

bool CoreFunctionWidget::loadDraft() {
    inputBlocked_ = true;
    const bool ok = draftData_->load();
    // Records that are there and do not read would open as an empty or
    // partial canvas, which a save would then write over them: the draft
    // is reported and left as it is.
    if (draftData_->recordsDamaged()) {
        emit loadDraftFailed(QStringLiteral("草稿数据错误"));
        inputBlocked_ = false;
        return ok;
    }
    DrawData* saved = draftData_->savedDrawData();
    DrawData* work = draftData_->workDrawData();
    ExportDraftInfo* info = draftData_->info();

    // Animation: a stored rate (held to what the animation settings offer),
    // else one from the stored interval, else the frame list's default.
    const GifAllFrameData& frames = saved->gifallframedata();
    const int rate = paintrules::storedFrameRate(frames.framerate(), frames.frameintervaltime());
    if (rate > 0 && frameList_) {
        auto* copy = new GifAllFrameData(frames);
        copy->set_framerate(rate);
        frameList_->setFrameData(copy);
    }

    int width;
    int height;
    int rateType;
    if (work->initcanvaswidth() != 0) {
        width = saved->canvaswidth();
        height = saved->canvasheight();
        rateType = saved->canvasratetype();
    } else {
        // Drafts written before the initial size was recorded.
        width = info->canvaswidth();
        height = info->canvasheight();
        rateType = info->ratetype();
        if (width < 0 || height < 0) {
            width = widgetWidth_;
            height = widgetHeight_;
            info->set_canvaswidth(width);
            info->set_canvasheight(height);
        }
        work->set_canvaswidth(width);
        work->set_canvasheight(height);
        const int n = saved->layercount();
        const int64_t mem = int64_t(width) * int64_t(height) * int64_t(n) * 4;
        const int side = std::max(width, height);
        if (info->initcanvaswidth() == 0)
            info->set_initcanvaswidth(width);
        if (info->initcanvasheight() == 0)
            info->set_initcanvasheight(height);
        if (info->ratetype() <= 0)
            info->set_ratetype(DrawData::SELF_DEFINE);
        if (info->initratetype() <= 0)
            info->set_initratetype(info->ratetype());
        info->set_maxlayercount(std::max(info->maxlayercount(), n));
        info->set_layercount(n);
        info->set_maxmem(std::max(info->maxmem(), mem));
        info->set_finalmem(mem);
        info->set_maxcanvassize(std::max(info->maxcanvassize(), side));
        work->set_maxlayercount(std::max(work->maxlayercount(), n));
        work->set_maxmem(std::max(work->maxmem(), mem));
        work->set_finalmem(mem);
        if (work->initcanvaswidth() == 0)
            work->set_initcanvaswidth(width);
        if (work->initcanvasheight() == 0)
            work->set_initcanvasheight(height);
        if (work->canvasratetype() == 0)
            work->set_canvasratetype(DrawData::SELF_DEFINE);
        if (work->initratetype() == 0)
            work->set_initratetype(work->canvasratetype());
        work->set_maxcanvassize(std::max(work->maxcanvassize(), side));
    }

    if (maxTextureSize_ < width || maxTextureSize_ < height) {
        emit loadDraftFailed(QStringLiteral("您的设备不支持此分辨率草稿"));
        inputBlocked_ = false;
        return ok;
    }
    if (width == 0 || height == 0) {
        if (info->initcanvaswidth() != 0 && info->initcanvasheight() != 0) {
            width = info->initcanvaswidth();
            height = info->initcanvasheight();
        } else {
            width = work->initcanvaswidth();
            height = work->initcanvasheight();
        }
        if (rateType == 0) {
            rateType = work->initratetype();
        }
    }
    if (!work->hassetpiccount()) {
        QStringList type0;
        QStringList type1;
        collectPhotoPaths(&type0, &type1);
        work->set_hassetpiccount(true);
        work->set_piccount(type0.size());
    }
    setupCanvas(width, height, rateType, false);
    recoverDraft();
    return ok;
}

void CoreFunctionWidget::setupCanvas(int width, int height, int rateType, bool giveMembersLayers) {
    if (width <= 0 || height <= 0 || !view_) {
        return;
    }
    GlContextGuard guard(this);
    createLoadObjects();
    CanvasMemberTable* table = memberTable_.get();
    canvasWidth_ = width;
    canvasHeight_ = height;
    table->canvasWidth = width;
    table->canvasHeight = height;
    const std::pair<float, float> margins = rateTypeMargins(rateType);
    if (!aspectMargins_) {
        aspectMargins_.reset(new float[2]);
    }
    aspectMargins_[0] = margins.first;
    aspectMargins_[1] = margins.second;
    setCanvasSize(width, height, true);
    frameWidth_ = int((1.0f - 2.0f * margins.first) * float(width));
    frameHeight_ = int((1.0f - 2.0f * margins.second) * float(height));
    compositor_->setCanvasSize(width, height);
    sampler_->setCanvasBounds(width, height);

    if (!mergeSurface_) {
        mergeSurface_ = new PaintSurface(view_, vao_, nullptr, vertexPool_);
    }
    mergeSurface_->setSize(width, height);
    table->sharedSurface = mergeSurface_;
    const DrawData* work = draftData_ ? draftData_->workDrawData() : nullptr;
    if (work && work->createver() > 24) {
        if (!table->blendSurface) {
            table->blendSurface = new PaintSurface(view_, vao_, nullptr, vertexPool_);
        }
        table->blendSurface->setSize(width, height);
    }
    if (!table->canvasLayer) {
        table->canvasLayer = Layer::create(view_, vao_, vertexPool_);
    }
    table->canvasLayer->setSize(width, height);
    if (!table->tileCache) {
        table->tileCache = new TiledTexture(width, height);
    } else {
        table->tileCache->resize(width, height);
    }
    canvasReady_ = true;

    if (canvasKind_ == 3) {
        g_layerLimit = paintrules::kLayerLimit;
        const auto& users = work ? work->users() : google::protobuf::Map<int32_t, UserInfo>();
        if (users.empty()) {
            ensureMemberState(MemberInfo{localMemberKey_, QString(), 0});
        }
        for (const auto& entry : users) {
            ensureMemberState(MemberInfo{entry.second.key(),
                                         QString::fromStdString(entry.second.nick()),
                                         entry.second.userid()});
        }
    } else {
        publishNavigatorSource(true);
        if (inTeamRoom_) {
            // The room's members get their states (and, for a new draft,
            // their layers) from the room's data; its seat count shares the
            // layer budget.
            if (!room_ || !room_->data) {
                emit loadDraftFailed(QStringLiteral("roomdata null"));
                return;
            }
            g_layerLimit = paintrules::layerLimit(true, roomUserLimit_);
            buildMemberStates(room_->data->members, giveMembersLayers);
            restoreTransferQueue();
        } else {
            ensureMemberState(MemberInfo{localMemberKey_, Setting::instance()->user.nick, userId_});
            g_layerLimit = paintrules::kLayerLimit;
        }
    }
    constrainView(false);
    refreshAll();
}

std::pair<float, float> CoreFunctionWidget::rateTypeMargins(int rateType) const {
    return paintrules::rateTypeMargins(rateType, canvasWidth_, canvasHeight_);
}

void CoreFunctionWidget::createBlankDraft(int width, int height) {
    draftData_ = DraftData::create();
    draftData_->setDataPath(dataFolder_);
    setupCanvas(width, height, DrawData::SELF_DEFINE, false);
    ExportDraftInfo* info = draftData_->info();
    info->set_parentfolderid(std::string());
    // The resolution chosen for the new work goes into both records, as a
    // loaded draft has it; the working one is what every save and autosave
    // writes.
    if (newPpi_ > 0) {
        draftData_->workDrawData()->set_ppi(newPpi_);
        draftData_->savedDrawData()->set_ppi(newPpi_);
    }
    draftData_->setCanvasSize(width, height, frameWidth_, frameHeight_, DrawData::SELF_DEFINE,
                              true);
    // The first layer goes through the layer stack like any other: its
    // number, the memory statistics, the layer-count signal and a history
    // entry (kept, not undoable), so a new work has something to save and
    // its replay rebuilds the layer from the record. Never sent to a room.
    addLayer(localMemberKey_, userId_, frameList_ ? frameList_->selFrameId() : 0, QString(), false);
}

int CoreFunctionWidget::ppi() const {
    if (!draftData_) {
        return 300;
    }
    // The working record holds the resolution in every state of a draft
    // (taken from the saved record on load, read from the autosave of a
    // recovered draft, whose saved record may be empty).
    int value = draftData_->workDrawData() ? draftData_->workDrawData()->ppi() : 0;
    if (value <= 0 && draftData_->savedDrawData()) {
        value = draftData_->savedDrawData()->ppi();
    }
    return value > 0 ? value : 300;
}

void CoreFunctionWidget::onLoadDraftFailed(const QString& reason) {
    // The work cannot be painted on. Its draft folder is kept
    // (mayDiscardDraftOnClose answers false and closeDraft touches nothing
    // from now on). A host that closes the work itself says why; alone, the
    // canvas says it and closes.
    loadFailed_ = true;
    qWarning().noquote() << "CoreFunctionWidget: the draft did not load:" << reason;
    if (hostReportsLoadFailure_) {
        return;
    }
    showToast(reason, parentWidget() ? parentWidget()->window() : nullptr);
    QMetaObject::invokeMethod(this, "close", Qt::QueuedConnection);
}
