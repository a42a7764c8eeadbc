#pragma once

#include <QMap>
#include <QPointer>
#include <QVariant>

#include "ui/kit/zov_list_view.h"
#include "ui/kit/zov_list_view_item.h"
#include "ui/panels/layers/layer_panel_rules.h"

class EngineLayer;
class EngineWork;
class UILayerListItem;

// The list of one layer stack (one member key) of a work: the top layer
// first, one row per layer, and a last row for the canvas background. It
// follows the current layer and announces it through layerActive, rebuilds
// itself when the work reports a changed stack, and turns a drag of one of
// its rows onto another into one engine reorder.
class UILayerListView : public ZovListView, public IZovListViewItemCreator {
    Q_OBJECT
public:
    UILayerListView(EngineWork* work, int key, QWidget* parent = nullptr);

    ZovListViewItem* createItem() override;
    int itemHeight() override { return layer_panel_rules::kRowHeight; }

    EngineWork* work() const;
    int key() const { return key_; }
    int currentRow() const { return currentRow_; }
    EngineLayer* currentLayer() const;
    EngineLayer* layerAt(int row) const;
    // The listed layer with that id, or null.
    EngineLayer* layerById(const QString& id) const;
    void activateCurrent();
    void setBackgroundEnabled(bool enabled);
    bool backgroundEnabled() const { return backgroundEnabled_; }
    void reload();

    // Whether a drag with that layer id is the running drag of one of this
    // list's own rows; drags from elsewhere are not accepted.
    bool isOwnDrag(const QString& layerId) const;
    UILayerListItem* dragItem() const;
    layer_panel_rules::DragLine dragLine() const { return line_; }
    int rowCount() const { return rowsConst().size(); }
    const QVector<QMap<int, QVariant>>& rowsConst() const {
        return const_cast<UILayerListView*>(this)->rows();
    }
    // The shown row widget of a row, or null.
    UILayerListItem* itemAt(int row) const;

    // Rows keep their layer or work guarded: a layer the engine deleted
    // reads back as null until the rebuild that follows.
    static QVariant objectValue(QObject* object);
    static QObject* objectOf(const QVariant& value);

Q_SIGNALS:
    void layerActive(EngineLayer* layer, bool isLast);
    // A row asked to rename the current layer (double click).
    void renameRequested();

public Q_SLOTS:
    void onReloadLayers(int key);
    void onRefreshLayers();
    void onBgChanged();
    void onLayerChecked(UILayerListItem* item);
    void onDragLayer(UILayerListItem* item);
    void onDragEnter(UILayerListItem* item, bool top);
    void onDragLeave(UILayerListItem* item);
    void onDropAt(UILayerListItem* item, bool top);
    void onDragOver(UILayerListItem* item);

private:
    void setLineRoles(int row, bool above, bool below);
    void removeLine();
    int rowOf(UILayerListItem* item) const;

    QPointer<EngineWork> work_;
    int key_;
    int currentRow_ = -1;
    bool backgroundEnabled_ = true;
    bool dropped_ = false;
    QPointer<UILayerListItem> dragItem_;
    QString dragLayerId_;
    layer_panel_rules::DragLine line_;
};
