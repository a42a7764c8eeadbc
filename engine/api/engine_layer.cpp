/*
 * Adapts one canvas Layer to the layer panel. Getters read the Layer directly, and each setter
 * forwards to the work's canvas widget with memberKey_, the current user id and the work's
 * selected frame. Without a work or a canvas the setters do nothing, and with a null layer the
 * getters return empty, false or zero. A content change from the Layer drops the cached thumbnail
 * before the signal is re-emitted, so the next thumbnail() call renders afresh; visibility and
 * parameter signals pass straight through.
 */
#include "engine/api/engine_layer.h"

#include <QImage>

#include "engine/api/work/engine_work.h"
#include "engine/api/work/work_rules.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/render/layer.h"

// With a null layer nothing is connected, so no signal is ever forwarded.
EngineLayer::EngineLayer(EngineWork* work, Layer* layer, QObject* parent)
    : QObject(parent), work_(work), layer_(layer) {
    if (layer_) {
        connect(layer_, &Layer::layerContentChanged, this, &EngineLayer::onLayerContentChanged);
        connect(layer_, &Layer::layerHideShow, this, &EngineLayer::layerVisibleChanged);
        connect(layer_, &Layer::layerParamsChanged, this, &EngineLayer::layerParamsChanged);
    }
}

EngineLayer::~EngineLayer() = default;

void EngineLayer::onLayerContentChanged() {
    // Cleared before emitting, so a slot that calls thumbnail() gets a freshly rendered image.
    thumbnail_.reset();
    emit layerContentChanged();
}

int EngineLayer::userId() const {
    return currentUserId();
}

int EngineLayer::frameId() const {
    // Without a work the frame id is 0.
    return work_ ? work_->selFrameId() : 0;
}

QString EngineLayer::name() const {
    if (!layer_ || !layer_->info()) {
        return QString();
    }
    return workrules::layerDisplayName(QString::fromStdString(layer_->name()),
                                       layer_->info()->layerno());
}

void EngineLayer::rename(const QString& name) {
    // The work this layer belongs to renames it (the current work is the
    // only one whose layer panel can ask).
    if (work_) {
        work_->renameLayer(this, name);
    }
}

bool EngineLayer::isVisible() const {
    return layer_ && layer_->isVisible();
}

void EngineLayer::setVisible(bool visible) {
    if (CoreFunctionWidget* c = work_ ? work_->canvasWidget() : nullptr) {
        // The canvas call receives !visible, the inverse of the panel's value.
        c->setLayerVisible(memberKey_, userId(), layer_, !visible, true, frameId(), true);
    }
}

bool EngineLayer::isClipMask() const {
    if (!layer_) {
        return false;
    }
    const int type = layer_->clipMaskType();
    // Only MASK_TOP and MASK_MIDDLE count as clipped; any other type does not.
    return type == LayerInfo::MASK_TOP || type == LayerInfo::MASK_MIDDLE;
}

void EngineLayer::setClipMask(bool on) {
    if (CoreFunctionWidget* c = work_ ? work_->canvasWidget() : nullptr) {
        c->setClipMask(memberKey_, userId(), frameId(), nullptr, nullptr, false, layer_, on, true,
                       true);
    }
}

bool EngineLayer::isLockAlpha() const {
    return layer_ && layer_->isLockAlpha();
}

void EngineLayer::setLockAlpha(bool on) {
    if (CoreFunctionWidget* c = work_ ? work_->canvasWidget() : nullptr) {
        c->setLayerLockAlpha(memberKey_, userId(), frameId(), layer_, on, true, true);
    }
}

bool EngineLayer::isLock() const {
    return layer_ && layer_->isLock();
}

void EngineLayer::setLock(bool on) {
    if (CoreFunctionWidget* c = work_ ? work_->canvasWidget() : nullptr) {
        c->setLayerLocked(layer_, on);
    }
}

QString EngineLayer::id() const {
    return layer_ ? QString::fromStdString(layer_->id()) : QString();
}

float EngineLayer::opacity() const {
    return layer_ ? layer_->opacity() : 0.0f;
}

void EngineLayer::setOpacity(float opacity) {
    if (CoreFunctionWidget* c = work_ ? work_->canvasWidget() : nullptr) {
        // Live only; commitOpacity later records the whole change as one step.
        c->setLayerOpacity(memberKey_, userId(), layer_, opacity, false, frameId(), true, false);
    }
}

void EngineLayer::commitOpacity(float opacityBefore) {
    if (CoreFunctionWidget* c = work_ ? work_->canvasWidget() : nullptr) {
        c->changeLayerOpacity(memberKey_, userId(), frameId(), layer_, opacityBefore, true);
    }
}

int EngineLayer::blendMode() const {
    return layer_ ? layer_->blendMode() : 0;
}

void EngineLayer::setBlendModeByComboIndex(int index) {
    const int mode = workrules::blendModeForComboIndex(index);
    CoreFunctionWidget* c = work_ ? work_->canvasWidget() : nullptr;
    // An index outside the combo range maps to a negative mode and is ignored, as is a missing
    // canvas.
    if (mode < 0 || !c) {
        return;
    }
    c->setLayerBlendMode(memberKey_, userId(), frameId(), layer_, mode, true, true);
}

int EngineLayer::blendModeToComboIndex(int mode) {
    return workrules::comboIndexForBlendMode(mode);
}

void EngineLayer::clear() {
    if (CoreFunctionWidget* c = work_ ? work_->canvasWidget() : nullptr) {
        c->clearLayer(memberKey_, userId(), frameId(), layer_, true, true);
    }
}

bool EngineLayer::isCurrent() const {
    CoreFunctionWidget* c = work_ ? work_->canvasWidget() : nullptr;
    // Current means the canvas's current layer for this member key, not for the local user in
    // general.
    return c && layer_ && c->currentLayerOf(memberKey_) == layer_;
}

void EngineLayer::setCurrent() {
    if (CoreFunctionWidget* c = work_ ? work_->canvasWidget() : nullptr) {
        c->setCurrentLayerOf(layer_, memberKey_);
    }
}

QImage* EngineLayer::thumbnail() {
    // The cached image is returned as is until a content change resets it.
    if (thumbnail_) {
        return thumbnail_.get();
    }
    CoreFunctionWidget* c = work_ ? work_->canvasWidget() : nullptr;
    if (!c || !layer_) {
        return nullptr;
    }
    GlContextGuard guard(c);
    // The reset takes ownership of the image toImage returns, rendered at 42 by 42.
    thumbnail_.reset(layer_->toImage(kThumbnailSide, kThumbnailSide, false));
    return thumbnail_.get();
}

void EngineLayer::unifyVisibilityInAllFrames() {
    if (CoreFunctionWidget* c = work_ ? work_->canvasWidget() : nullptr) {
        // Unlike the other setters, this one reads layer_ without a null check, so it needs a
        // layer. It pushes this layer's present visibility to the same layer id in every frame.
        c->setLayerVisibleInAllFrames(memberKey_, layer_->id(), layer_->isVisible(), true);
    }
}
