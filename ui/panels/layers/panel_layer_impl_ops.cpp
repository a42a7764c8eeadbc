// The nine layer commands of one work's layer panel.

#include <QPointer>

#include "engine/api/engine_layer.h"
#include "engine/api/work/engine_work.h"
#include "ui/panels/layers/panel_layer_impl.h"
#include "ui/panels/layers/ui_layer_dialog.h"
#include "ui/panels/layers/ui_layer_list_view.h"
#include "ui/toolbars/tool_id.h"
#include "ui/toolbars/tools.h"

void PanelLayerImpl::createNewLayer() {
    if (work_) {
        work_->addLayer();
    }
}

void PanelLayerImpl::copyLayer() {
    if (EngineLayer* layer = currentLayer(); layer && work_) {
        work_->copyLayer(layer);
    }
}

void PanelLayerImpl::deleteLayer() {
    if (EngineLayer* layer = currentLayer(); layer && work_) {
        work_->deleteLayer(layer);
    }
}

void PanelLayerImpl::clearLayer() {
    if (EngineLayer* layer = currentLayer()) {
        layer->clear();
    }
}

void PanelLayerImpl::mergeLayer() {
    if (EngineLayer* layer = currentLayer(); layer && work_) {
        work_->mergeDown(layer);
    }
}

void PanelLayerImpl::autoChange() {
    Tools::instance()->switchTool(Tool::FreeTransform);
}

void PanelLayerImpl::flipH() {
    if (work_) {
        work_->flip(0, false);
    }
}

void PanelLayerImpl::flipV() {
    if (work_) {
        work_->flip(1, false);
    }
}

void PanelLayerImpl::renameLayer() {
    EngineLayer* layer = currentLayer();
    if (!layer) {
        return;
    }
    // The dialog runs a nested loop in which the stack may change or the
    // work close: the layer is found again by its id afterwards.
    const QString id = layer->id();
    QString name = layer->name();
    QPointer<PanelLayerImpl> self(this);
    UILayerDialog dialog;
    if (!dialog.execRename(name) || !self || !self->list_) {
        return;
    }
    EngineLayer* again = self->list_->layerById(id);
    if (!again) {
        return;
    }
    again->rename(name);
    self->list_->refresh();
}
