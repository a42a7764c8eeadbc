// The work's layer lists and layer operations, the background, placing
// pictures and flipping.

#include <QImage>

#include "engine/api/engine_layer.h"
#include "engine/api/work/engine_work.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/render/layer.h"

namespace {

// The background colour reported while no canvas or draft data is loaded.
constexpr QRgb kOpaqueWhite = 0xFFFFFFFFu;

}  // namespace

QList<EngineLayer*> EngineWork::buildLayerList(int key, QMap<Layer*, EngineLayer*>* byLayer) {
    QList<EngineLayer*> list;
    if (!canvas_) {
        return list;
    }
    // The unique_ptr takes the list that layersOf returns and frees it when the function ends.
    std::unique_ptr<QList<Layer*>> stack(canvas_->layersOf(key));
    for (Layer* layer : *stack) {
        // Wrappers that already exist are reused, so the EngineLayer pointers held by panels
        // survive a rebuild. New canvas layers get new wrappers bound to this member.
        EngineLayer* item = layersByLayer_.value(layer, nullptr);
        if (!item) {
            item = new EngineLayer(this, layer, this);
            item->setMemberKey(key);
        }
        // Prepending reverses the stack: canvas layers A, B, C become the list C, B, A.
        list.prepend(item);
        byLayer->insert(layer, item);
    }
    return list;
}

QList<EngineLayer*> EngineWork::layers(int key) {
    const auto found = layerLists_.constFind(key);
    // Only a cached non-empty list is returned as is; an empty one is rebuilt on every call.
    if (found != layerLists_.constEnd() && !found->isEmpty()) {
        return *found;
    }
    QMap<Layer*, EngineLayer*> byLayer;
    QList<EngineLayer*> list = buildLayerList(key, &byLayer);
    layerLists_.insert(key, list);
    // The lookup map is replaced with only this member's layers.
    layersByLayer_ = byLayer;
    return list;
}

void EngineWork::onLayersCountChanged(int key) {
    QMap<Layer*, EngineLayer*> byLayer;
    QList<EngineLayer*> list = buildLayerList(key, &byLayer);
    const auto old = layerLists_.constFind(key);
    if (old != layerLists_.constEnd()) {
        // Wrappers whose canvas layer left this member's stack are deleted before reloadLayers is
        // emitted, so panels must drop their old pointers when that signal arrives.
        for (EngineLayer* item : *old) {
            // Its canvas layer is gone.
            if (!byLayer.contains(item->layer())) {
                delete item;
            }
        }
    }
    layerLists_.insert(key, list);
    layersByLayer_ = byLayer;
    emit reloadLayers(key);
}

void EngineWork::addLayer() {
    if (canvas_) {
        canvas_->addLayer(memberKey(), currentUserId(), selFrameId(), QString(), true);
    }
}

void EngineWork::deleteLayer(EngineLayer* layer) {
    if (canvas_ && layer) {
        // The layer's own member key is used, not memberKey(), so a layer of another member is
        // deleted within that member.
        canvas_->deleteLayer(layer->memberKey(), currentUserId(), selFrameId(), nullptr, false,
                             false, layer->layer(), true, true);
    }
}

void EngineWork::copyLayer(EngineLayer* layer) {
    if (canvas_ && layer) {
        // Live copies and merges write the current record version (1): a copy
        // stays in its clip group, and a merge takes the lower layer's opacity
        // into its pixels. Version 0 is only for replaying old records.
        canvas_->copyLayer(layer->memberKey(), currentUserId(), selFrameId(), QString(),
                           layer->layer(), true, 1, true);
    }
}

void EngineWork::mergeDown(EngineLayer* layer) {
    if (canvas_ && layer) {
        canvas_->mergeLayerDown(layer->memberKey(), currentUserId(), selFrameId(), nullptr, false,
                                layer->layer(), nullptr, 1, true, true);
    }
}

void EngineWork::moveLayer(EngineLayer* layer, int from, int firstTarget, int secondTarget) {
    if (!canvas_ || !layer) {
        return;
    }
    // A move downward uses the second target and any other move uses the first. For example, from
    // 5 with targets 2 and 3 gives 3, and from 1 with targets 4 and 3 gives 4.
    const int to = from > secondTarget ? secondTarget : firstTarget;
    canvas_->moveLayer(layer->memberKey(), currentUserId(), selFrameId(), nullptr, nullptr, false,
                       from, to, false, true, true);
}

void EngineWork::renameLayer(EngineLayer* layer, const QString& name) {
    // The canvas layer must exist because it is addressed by its id. The name is passed as UTF-8
    // and no frame id is given.
    if (canvas_ && layer && layer->layer()) {
        canvas_->renameLayer(layer->memberKey(), currentUserId(), layer->layer()->id(),
                             name.toStdString(), true);
    }
}

void EngineWork::setBackgroundVisible(bool visible) {
    if (canvas_) {
        // The panel's visibility is inverted into the canvas's hidden flag.
        canvas_->setBackgroundHidden(memberKey(), currentUserId(), selFrameId(), !visible, true,
                                     true);
    }
}

bool EngineWork::isBackgroundVisible() const {
    return canvas_ && !canvas_->isBackgroundHidden();
}

void EngineWork::setBackgroundColor(const QColor& color) {
    if (canvas_) {
        canvas_->setBackgroundColor(memberKey(), currentUserId(), selFrameId(), color.rgba(), true,
                                    true);
    }
}

QColor EngineWork::backgroundColor() const {
    if (!canvas_ || !canvas_->draftData()) {
        return QColor(kOpaqueWhite);
    }
    return QColor::fromRgba(canvas_->backgroundColor());
}

void EngineWork::placeImageFile(const QString& path) {
    // The file is read before the canvas check. An unreadable or unsupported file gives a null
    // image and changes nothing.
    auto image = std::make_unique<QImage>(path);
    if (!canvas_ || image->isNull()) {
        return;
    }
    image->convertTo(QImage::Format_RGBA8888_Premultiplied);
    canvas_->importImage(std::move(image), 0, true);
}

void EngineWork::placeImage(QImage* image) {
    if (canvas_ && image) {
        // A copy is handed over, so the caller keeps its image. Unlike the other two paths, its
        // format is left unchanged.
        canvas_->importImage(std::make_unique<QImage>(*image), 0, true);
    }
}

void EngineWork::placeTextImage(QImage* image) {
    if (!canvas_ || !image) {
        return;
    }
    auto text =
        std::make_unique<QImage>(image->convertToFormat(QImage::Format_RGBA8888_Premultiplied));
    // The text picture is converted to premultiplied RGBA and placed as kind 1, while plain
    // pictures are placed as kind 0.
    canvas_->importImage(std::move(text), 1, true);
}

void EngineWork::flip(int kind, bool wholeCanvas) {
    if (canvas_) {
        // The flip applies to the local member; the header lists what each kind value means.
        canvas_->flip(memberKey(), wholeCanvas, kind);
    }
}
