/*
 * Shows one layer stack of a work as rows: one row per layer returned by work_->layers(key_),
 * followed by a final row for the background. Each row stores its layer, or the work for the
 * background row, guarded inside a QVariant. Row widgets come from createItem, since the view is
 * its own item creator. Those widgets report checks and drag steps back to the view. A drag runs
 * in a fixed order: onDragLayer records the dragged row, onDragEnter and onDragLeave mark a line
 * through the row roles, onDropAt records the drop, and onDragOver ends the drag and asks the
 * engine for one move.
 */
#include "ui/panels/layers/ui_layer_list_view.h"

#include <QLabel>

#include "engine/api/engine_layer.h"
#include "engine/api/work/engine_work.h"
#include "ui/panels/layers/ui_layer_list_item.h"

namespace rules = layer_panel_rules;

// The QPointer lets a row outlive its object: objectOf then returns null instead of a dangling
// pointer.
QVariant UILayerListView::objectValue(QObject* object) {
    return QVariant::fromValue(QPointer<QObject>(object));
}

QObject* UILayerListView::objectOf(const QVariant& value) {
    return value.value<QPointer<QObject>>().data();
}

// The view passes itself as item creator, and the first reload fills the rows without waiting for
// a reload signal.
UILayerListView::UILayerListView(EngineWork* work, int key, QWidget* parent)
    : ZovListView(this, parent), work_(work), key_(key) {
    footer()->hide();
    if (work) {
        connect(work, &EngineWork::reloadLayers, this, &UILayerListView::onReloadLayers);
        connect(work, &EngineWork::refreshLayers, this, &UILayerListView::onRefreshLayers);
        connect(work, &EngineWork::teamBgChanged, this, &UILayerListView::onBgChanged);
    }
    onReloadLayers(key_);
}

ZovListViewItem* UILayerListView::createItem() {
    auto* item = new UILayerListItem(this);
    connect(item, &UILayerListItem::checked, this, &UILayerListView::onLayerChecked);
    connect(item, &UILayerListItem::drag, this, &UILayerListView::onDragLayer);
    connect(item, &UILayerListItem::dragEnter, this, &UILayerListView::onDragEnter);
    connect(item, &UILayerListItem::dragLeave, this, &UILayerListView::onDragLeave);
    connect(item, &UILayerListItem::dropAt, this, &UILayerListView::onDropAt);
    connect(item, &UILayerListItem::dragOver, this, &UILayerListView::onDragOver);
    connect(item, &UILayerListItem::renameRequested, this, &UILayerListView::renameRequested);
    return item;
}

EngineLayer* UILayerListView::layerAt(int row) const {
    // The last row is the background, so it never yields a layer: with rowCount 4, rows 0 to 2 are
    // layers and row 3 gives null.
    if (row < 0 || row >= rowCount() - 1) {
        return nullptr;
    }
    return qobject_cast<EngineLayer*>(objectOf(rowsConst().at(row).value(rules::RoleObject)));
}

EngineLayer* UILayerListView::layerById(const QString& id) const {
    for (int row = 0; row < rowCount() - 1; ++row) {
        EngineLayer* layer = layerAt(row);
        if (layer && layer->id() == id) {
            return layer;
        }
    }
    return nullptr;
}

EngineLayer* UILayerListView::currentLayer() const {
    return layerAt(currentRow_);
}

// Only widgets currently in shownItems are searched, matched through their "row" property, so a
// row without a shown widget gives null.
UILayerListItem* UILayerListView::itemAt(int row) const {
    for (ZovListViewItem* item : shownItems()) {
        if (item->property("row").toInt() == row) {
            return static_cast<UILayerListItem*>(item);
        }
    }
    return nullptr;
}

void UILayerListView::reload() {
    onReloadLayers(key_);
}

// Every list hears the work's reload signal, so a list ignores keys other than its own.
void UILayerListView::onReloadLayers(int k) {
    if (k != key_) {
        return;
    }
    clear();
    currentRow_ = -1;
    const QList<EngineLayer*> layers = work_ ? work_->layers(key_) : QList<EngineLayer*>();
    for (int i = 0; i < layers.size(); ++i) {
        // If several layers report current, the last of them sets currentRow_.
        if (layers.at(i)->isCurrent()) {
            currentRow_ = i;
        }
        QMap<int, QVariant> row;
        row.insert(rules::RoleIsBackground, false);
        row.insert(rules::RoleObject, objectValue(layers.at(i)));
        row.insert(rules::RoleLineAbove, false);
        row.insert(rules::RoleLineBelow, false);
        appendRow(row, false);
    }
    QMap<int, QVariant> background;
    background.insert(rules::RoleIsBackground, true);
    background.insert(rules::RoleEnabled, backgroundEnabled_);
    background.insert(rules::RoleObject, objectValue(work_));
    background.insert(rules::RoleLineAbove, false);
    background.insert(rules::RoleLineBelow, false);
    appendRow(background, true);
    activateCurrent();
    // A drag still running from a row of the old list moves nothing.
    dragItem_ = nullptr;
    dragLayerId_.clear();
    line_ = rules::DragLine();
}

// With no current row, the top layer (row 0) becomes current in the engine too; a list holding
// only the background row stays at -1 and announces nothing.
void UILayerListView::activateCurrent() {
    const int count = rowCount();
    if (currentRow_ < 0) {
        if (count <= 1) {
            return;
        }
        currentRow_ = 0;
        if (EngineLayer* top = layerAt(0)) {
            top->setCurrent();
        }
        updateRow(0, rowsConst().at(0));
    }
    // Only layer rows are announced; isBottomLayerRow gets the full count, background row
    // included.
    if (currentRow_ < count - 1) {
        emit layerActive(layerAt(currentRow_), rules::isBottomLayerRow(currentRow_, count));
    }
}

// Keeps the rows and only looks for the first current layer; if none is found, currentRow_ keeps
// its old value and nothing is emitted.
void UILayerListView::onRefreshLayers() {
    refresh();
    const int count = rowCount();
    for (int row = 0; row < count - 1; ++row) {
        EngineLayer* layer = layerAt(row);
        if (layer && layer->isCurrent()) {
            currentRow_ = row;
            emit layerActive(layer, rules::isBottomLayerRow(row, count));
            return;
        }
    }
}

// The background row is rewritten with its unchanged data so its widget redraws.
void UILayerListView::onBgChanged() {
    const int count = rowCount();
    if (count > 0) {
        updateRow(count - 1, rowsConst().at(count - 1));
    }
}

// backgroundEnabled_ is also read by onReloadLayers, so the setting survives rebuilds; only
// RoleEnabled of the last row changes here.
void UILayerListView::setBackgroundEnabled(bool enabled) {
    if (enabled == backgroundEnabled_) {
        return;
    }
    backgroundEnabled_ = enabled;
    const int count = rowCount();
    if (count > 0) {
        QMap<int, QVariant> row = rowsConst().at(count - 1);
        row.insert(rules::RoleEnabled, enabled);
        updateRow(count - 1, row);
    }
}

// The old current row is redrawn with its unchanged data before the new row is taken from the
// checked widget.
void UILayerListView::onLayerChecked(UILayerListItem* item) {
    if (currentRow_ >= 0 && currentRow_ < rowCount()) {
        updateRow(currentRow_, rowsConst().at(currentRow_));
    }
    currentRow_ = rowOf(item);
    activateCurrent();
}

int UILayerListView::rowOf(UILayerListItem* item) const {
    return item ? item->property("row").toInt() : -1;
}

UILayerListItem* UILayerListView::dragItem() const {
    return dragItem_.data();
}

// An empty id never matches, even when dragLayerId_ is empty too.
bool UILayerListView::isOwnDrag(const QString& layerId) const {
    return dragItem_ && !layerId.isEmpty() && layerId == dragLayerId_;
}

void UILayerListView::onDragLayer(UILayerListItem* item) {
    dropped_ = false;
    dragItem_ = item;
    // The id is kept so that onDragOver can confirm the dragged row still holds the same layer.
    dragLayerId_ = item && item->layer() ? item->layer()->id() : QString();
    line_ = rules::DragLine();
}

void UILayerListView::setLineRoles(int row, bool above, bool below) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    QMap<int, QVariant> data = rowsConst().at(row);
    data.insert(rules::RoleLineAbove, above);
    data.insert(rules::RoleLineBelow, below);
    updateRow(row, data);
}

// When upper equals lower the row is cleared once; rows of -1 are skipped by setLineRoles.
void UILayerListView::removeLine() {
    setLineRoles(line_.upper, false, false);
    if (line_.lower != line_.upper) {
        setLineRoles(line_.lower, false, false);
    }
    line_ = rules::DragLine();
}

void UILayerListView::onDragEnter(UILayerListItem* item, bool top) {
    removeLine();
    if (!dragItem_) {
        return;
    }
    // The upper row draws a line below itself and the lower row a line above, so the mark shows
    // between them.
    line_ = rules::lineFor(rowOf(dragItem_), rowOf(item), top);
    if (line_.upper >= 0) {
        setLineRoles(line_.upper, false, true);
    }
    if (line_.lower >= 0 && line_.lower != line_.upper) {
        setLineRoles(line_.lower, true, false);
    }
}

void UILayerListView::onDragLeave(UILayerListItem*) {
    removeLine();
}

// The drop is only recorded here; the move is carried out when the drag ends in onDragOver.
void UILayerListView::onDropAt(UILayerListItem*, bool) {
    if (dragItem_) {
        dropped_ = true;
    }
}

void UILayerListView::onDragOver(UILayerListItem* item) {
    // The end of a drag this list no longer knows (rebuilt meanwhile).
    if (!dragItem_ || item != dragItem_) {
        return;
    }
    // Local copies are taken because the drag state is cleared before the move, and moveLayer may
    // rebuild the list.
    const bool dropped = dropped_;
    const rules::DragLine line = line_;
    const int dragged = rowOf(item);
    dragItem_ = nullptr;
    dropped_ = false;
    if (!dropped) {
        removeLine();
        return;
    }
    const rules::Move move = rules::moveFor(dragged, rowCount(), line);
    EngineLayer* layer = layerAt(dragged);
    // The move is refused if the rules reject it, if the row no longer holds a layer, if it holds
    // a different layer than the one dragged, or if the work is gone.
    if (!move.valid || !layer || layer->id() != dragLayerId_ || !work_) {
        removeLine();
        return;
    }
    work_->moveLayer(layer, move.from, move.below, move.above);
    // The engine's reload rebuilt the rows; nothing to remove when it did.
    removeLine();
}

EngineWork* UILayerListView::work() const {
    return work_.data();
}
