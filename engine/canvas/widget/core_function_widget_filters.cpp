// Filters on the canvas: the live preview while the filter dialog is open
// (a copy of the current layer in the stroke surface, filtered afresh on
// every change and shown in the layer's place), its application or
// discarding with one FilterAction entry, and recorded filters applied
// directly to a layer by the replay. The passes are the FilterRenderer's;
// the member's second buffer is their scratch surface.
//
// Parameter messages from records are checked here: a message of another
// kind than the type takes runs no pass. The renderer holds the values
// that set how much work a pass does to the dialog's ranges.

#include <QDebug>
#include <memory>

#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/notices/toast.h"
#include "engine/canvas/rules/paint_rules.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/frame_list_model.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/render/filters/filter_math.h"
#include "engine/render/filters/filter_renderer.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"

namespace {

using google::protobuf::Any;
using google::protobuf::Descriptor;
using google::protobuf::Message;

const char kOldRoomFilter[] = "房间版本低，不支持此操作";

constexpr int kLastFilterType = FilterAction::COLOR_BALANCE;
// Older dispersion records carry only a strength; their centre was fixed.
constexpr float kOlderDispersionCentre = 0.5708f;

bool isFilterType(int type) {
    return type >= 0 && type <= kLastFilterType;
}

template <typename T>
const T* paramsAs(const Message* params) {
    return params && params->GetDescriptor() == T::descriptor() ? static_cast<const T*>(params)
                                                                : nullptr;
}

// The parameter messages a filter type takes: one kind, or for dispersion
// either of two (older records carry only a strength); opposition and
// bright-to-transparency take theirs or none.
struct ParamKinds {
    const Descriptor* kind = nullptr;
    const Descriptor* olderKind = nullptr;
    bool noneWillDo = false;
};

ParamKinds paramKinds(int type) {
    switch (type) {
        case FilterAction::ColorElements:
            return {FilterAction::ColorElementsParams::descriptor()};
        case FilterAction::GAUSSIAN_BLUR:
            return {FilterAction::GaussianBlurParams::descriptor()};
        case FilterAction::Grid:
            return {FilterAction::GridParams::descriptor()};
        case FilterAction::Grain:
            return {FilterAction::GrainParams::descriptor()};
        case FilterAction::Bloom:
            return {FilterAction::BloomParams::descriptor()};
        case FilterAction::MOSAIC:
            return {FilterAction::MosaicParams::descriptor()};
        case FilterAction::OPPOSITION:
        case FilterAction::BRIGHT_TO_TRANS:
            return {FilterAction::NoneParams::descriptor(), nullptr, true};
        case FilterAction::SHARPEN:
            return {FilterAction::SharpenParams::descriptor()};
        case FilterAction::DISPERSION:
            return {FilterAction::DispersionParams::descriptor(),
                    FilterAction::SimpleParams::descriptor()};
        case FilterAction::OIL:
        case FilterAction::EMBOSS:
            return {FilterAction::SimpleParams::descriptor()};
        case FilterAction::COLOR_BALANCE:
            return {FilterAction::ColorBalanceParams::descriptor()};
        default:
            return {};
    }
}

// Whether `params` is a message the filter of `type` takes. Types outside 0
// to 12 run no pass and take anything.
bool paramsFit(int type, const Message* params) {
    if (!isFilterType(type)) {
        return true;
    }
    const ParamKinds kinds = paramKinds(type);
    if (!params) {
        return kinds.noneWillDo;
    }
    const Descriptor* d = params->GetDescriptor();
    return d == kinds.kind || (kinds.olderKind && d == kinds.olderKind);
}

// Whether the packed message is of kind `d` ("<prefix>/<full name>").
bool holds(const Any& packed, const Descriptor* d) {
    const std::string& url = packed.type_url();
    const std::string& name = d->full_name();
    return url.size() > name.size() && url[url.size() - name.size() - 1] == '/' &&
           url.compare(url.size() - name.size(), name.size(), name) == 0;
}

// The recorded parameters as a message the type takes; null when the record
// holds a message of another kind (or none where one is needed) and for
// types outside 0 to 12.
std::unique_ptr<Message> unpackParams(int type, const Any& packed) {
    if (!isFilterType(type)) {
        return nullptr;
    }
    const ParamKinds kinds = paramKinds(type);
    const Descriptor* d = nullptr;
    if (holds(packed, kinds.kind) || (packed.type_url().empty() && kinds.noneWillDo)) {
        d = kinds.kind;
    } else if (kinds.olderKind && holds(packed, kinds.olderKind)) {
        d = kinds.olderKind;
    } else {
        return nullptr;
    }
    std::unique_ptr<Message> out(
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(d)->New());
    if (!packed.type_url().empty() && !out->ParseFromString(packed.value())) {
        return nullptr;
    }
    return out;
}
}  // namespace

bool CoreFunctionWidget::startFilterPreview(Layer* layer, int type, Message* params) {
    if (!layer || !view_ || !compositor_ || !strokeSurface_ || !memberTable_ ||
        !layer->surface()->renderTexture()) {
        return false;
    }
    // A stroke, a transform or a colour pick keeps the stroke surface busy.
    if (operationState_ != 0 && operationState_ != 6) {
        return false;
    }
    if (!paramsFit(type, params)) {
        qWarning() << "CoreFunctionWidget: a filter preview with parameters of another kind was"
                      " refused";
        return false;
    }
    GlContextGuard guard(this);
    operationState_ = 6;
    // Every refresh starts from the layer itself, never from the last preview.
    // The same pixels as the texture draw, copied byte for byte: a shaded
    // draw of the whole layer costs the software rasterizer several times
    // more.
    copyLayerPixels(strokeSurface_, layer->surface(), layer);
    strokeSurface_->setBlendMode(layer->blendMode());
    filterParams_ = params;
    filterLayer_ = layer;
    filterType_ = type;
    renderFilter(localMemberKey_, layer, strokeSurface_, false, type, params);
    composeRegion(nullptr, localMemberKey_);
    requestRedraw();
    return true;
}

void CoreFunctionWidget::finishFilter(bool apply, bool record) {
    finishFilterOfType(apply, filterType_, record);
}

void CoreFunctionWidget::finishFilterOfType(bool apply, int type, bool record) {
    if (operationState_ != 6) {
        return;
    }
    GlContextGuard guard(this);
    operationState_ = 0;
    Layer* layer = compositor_ ? compositor_->currentLayer(localMemberKey_) : nullptr;
    // The preview is a filtered copy of one layer: it never lands in another.
    const bool previewOfLayer = layer && layer == filterLayer_;
    bool refused = false;
    if ((apply || record) && !paintrules::filterAllowed(inTeamRoom_, roomPaintVersion_, type)) {
        showToast(QString::fromUtf8(kOldRoomFilter), this);
        refused = true;
    }
    bool applied = false;
    if (!refused && previewOfLayer) {
        if (record) {
            Any* packed = nullptr;
            if (filterParams_) {
                packed = new Any();
                packed->PackFrom(*filterParams_);
            }
            const int frameId = frameList_ ? frameList_->selFrameId() : 0;
            ActionFragment* entry = history()->recordFilter(
                localMemberKey_, userId_, frameId, draftData_.get(), *layer, type, packed, true);
            // The layer as it was before the filter: the entry's undo.
            storeWholeLayerSnapshot(localMemberKey_, entry, layer);
            commitHistoryEntry(entry, true, localMemberKey_, userId_);
        }
        if (apply) {
            copyLayerPixels(layer->surface(), strokeSurface_, layer);
            applied = true;
            Q_EMIT notifyGifMakeViewDataSetChanged(false, true, false);
        }
    }
    if (filterRenderer_) {
        filterRenderer_->releaseCpuBuffers();
    }
    // Later strokes blend by their own mode.
    strokeSurface_->setBlendMode(0);
    strokeSurface_->clear(nullptr, true, true);
    filterParams_ = nullptr;
    filterLayer_ = nullptr;
    composeRegion(nullptr, localMemberKey_);
    requestRedraw();
    if (applied) {
        notifyNavigatorRefresh();
        notifyLayerContentChanged(layer);
    }
    if (layer) {
        // The preview marked the whole layer; what is painted is less.
        const IntRect painted = layer->surface()->alphaBounds(true);
        layer->setDirtyRect(&painted, true);
    }
}

void CoreFunctionWidget::applyFilterAction(int key, int userId, const Any* recorded, Layer* layer,
                                           int type, const Any& params, bool record, bool share) {
    if (!layer || !compositor_ || !layer->surface()->renderTexture()) {
        return;
    }
    GlContextGuard guard(this);
    if (record) {
        IntRect whole(0, 0, layer->width(), layer->height());
        ActionFragment* entry = nullptr;
        if (recorded) {
            entry = history()->addItem(key, draftData_.get(), const_cast<Any*>(recorded), &whole,
                                       share, true);
        } else {
            entry = history()->recordFilter(key, userId, 0, draftData_.get(), *layer, type,
                                            new Any(params), share);
        }
        storeWholeLayerSnapshot(key, entry, layer);
        commitHistoryEntry(entry, share, key, userId);
    }
    std::unique_ptr<Message> message = unpackParams(type, params);
    if (isFilterType(type) && !message) {
        qWarning() << "CoreFunctionWidget: a recorded filter whose parameters do not fit its type"
                      " was not applied";
    } else {
        renderFilter(key, layer, layer->surface(), true, type, message.get());
        // A recorded filter runs once: the processor's buffers go with it.
        if (filterRenderer_ && operationState_ != 6) {
            filterRenderer_->releaseCpuBuffers();
        }
    }
    composeRegion(nullptr, key);
    requestRedraw();
    notifyNavigatorRefresh();
    notifyLayerContentChanged(layer);
}

bool CoreFunctionWidget::renderFilter(int key, Layer* layer, PaintSurface* source, bool inPlace,
                                      int type, const Message* params) {
    MemberPaintState* state = memberTable_ ? memberTable_->state(key) : nullptr;
    PaintSurface* scratch = state ? state->secondBuffer : nullptr;
    if (!layer || !source || !scratch || !filterRenderer_ || !view_) {
        return false;
    }
    if (!paramsFit(type, params)) {
        qWarning() << "CoreFunctionWidget: filter parameters of another kind were refused";
        return false;
    }
    if (scratch->width() != source->width() || scratch->height() != source->height() ||
        layer->width() != source->width() || layer->height() != source->height()) {
        return false;
    }
    GlContextGuard guard(this);
    FilterRenderer* filters = filterRenderer_.get();
    // The passes draw the view's quad: it must cover the surface.
    view_->setTargetSize(float(source->width()), float(source->height()), true);
    const float canvasW = float(canvasWidth_);
    const float canvasH = float(canvasHeight_);
    bool ran = isFilterType(type);
    switch (type) {
        case FilterAction::ColorElements:
            filters->colorElements(source, scratch,
                                   *paramsAs<FilterAction::ColorElementsParams>(params));
            break;
        case FilterAction::GAUSSIAN_BLUR: {
            const auto* p = paramsAs<FilterAction::GaussianBlurParams>(params);
            filters->gaussianBlurPairs(source, scratch, FilterMath::blurPassCount(p->blurstep()),
                                       p->blursize(), 2);
            break;
        }
        case FilterAction::Grid:
            filters->grid(source, scratch, *paramsAs<FilterAction::GridParams>(params));
            break;
        case FilterAction::Grain:
            filters->grain(source, scratch, *paramsAs<FilterAction::GrainParams>(params));
            break;
        case FilterAction::Bloom: {
            const auto& p = *paramsAs<FilterAction::BloomParams>(params);
            PaintSurface* copy = state->strokeBuffer;
            if (inPlace && copy && copy->width() == layer->width() &&
                copy->height() == layer->height()) {
                // The glow is spread in a copy and added onto the layer.
                copyLayerPixels(copy, layer->surface(), layer);
                filters->bloom(layer->surface(), copy, scratch, p, true);
                copy->clear(nullptr, true, true);
            } else if (inPlace) {
                ran = false;
            } else {
                filters->bloom(layer->surface(), source, scratch, p, false);
            }
            break;
        }
        case FilterAction::MOSAIC:
            filters->mosaic(source, scratch,
                            float(paramsAs<FilterAction::MosaicParams>(params)->size()));
            break;
        case FilterAction::OPPOSITION:
            filters->opposition(source, scratch);
            break;
        case FilterAction::SHARPEN:
            filters->sharpen(source, scratch,
                             paramsAs<FilterAction::SharpenParams>(params)->sharpness());
            break;
        case FilterAction::BRIGHT_TO_TRANS:
            filters->brightToTrans(source, scratch);
            break;
        case FilterAction::DISPERSION:
            if (const auto* d = paramsAs<FilterAction::DispersionParams>(params)) {
                filters->dispersion(source, scratch, d->strength(), d->centerx(), d->centery(),
                                    float(source->width()), float(source->height()));
            } else {
                filters->dispersion(source, scratch,
                                    paramsAs<FilterAction::SimpleParams>(params)->strength(),
                                    kOlderDispersionCentre, kOlderDispersionCentre,
                                    float(source->width()), float(source->height()));
            }
            break;
        case FilterAction::OIL:
            filters->oil(source, scratch, *paramsAs<FilterAction::SimpleParams>(params), canvasW,
                         canvasH);
            break;
        case FilterAction::EMBOSS:
            filters->emboss(source, scratch, *paramsAs<FilterAction::SimpleParams>(params), canvasW,
                            canvasH);
            break;
        case FilterAction::COLOR_BALANCE:
            filters->colorBalance(source, scratch,
                                  *paramsAs<FilterAction::ColorBalanceParams>(params));
            break;
        default:
            break;
    }
    scratch->clear(nullptr, true, true);
    const IntRect whole(0, 0, layer->width(), layer->height());
    layer->setDirtyRect(&whole, true);
    return ran;
}

void CoreFunctionWidget::copyLayerPixels(PaintSurface* target, PaintSurface* source,
                                         const Layer* layer) {
    view_->setTargetSize(float(layer->width()), float(layer->height()), true);
    if (filterRenderer_ && target->width() == layer->width() &&
        target->height() == layer->height() && source->width() == layer->width() &&
        source->height() == layer->height()) {
        filterRenderer_->copyOver(target, source);
        return;
    }
    target->drawTexture(source->renderTexture(), 1.0f, false, 0, false);
}

void CoreFunctionWidget::storeWholeLayerSnapshot(int key, ActionFragment* entry, Layer* layer) {
    if (!entry || !layer) {
        return;
    }
    storeLayerSnapshot(key, entry, entry->dataFileName(), layer, nullptr, true);
}
