#pragma once

#include <QColor>
#include <QMap>
#include <QPointer>
#include <QVariant>
#include <functional>

#include "ui/kit/zov_list_view_item.h"

class CustomWidget;
class EngineLayer;
class EngineWork;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class UILayerListView;

// One row of the layer list: visibility button, clip mark, thumbnail, name
// and lock marks of a layer, highlighted while the layer is current; or, as
// the last row, the canvas background with its colour swatch. It is both
// ends of the reordering drag: it starts a drag of its layer (carrying the
// layer's id) and shows where the insertion line goes for drags of its own
// list. The style sheet selects rows by this class name.
class UILayerListItem : public ZovListViewItem {
    Q_OBJECT
public:
    static constexpr const char* kMimeType = "zov/layer";

    explicit UILayerListItem(UILayerListView* list, QWidget* parent = nullptr);
    ~UILayerListItem() override;

    void setData(const QMap<int, QVariant>& row) override;
    void recycle() override;
    void startDrag(const QPoint& pressPos) override;
    void refreshView(bool stateOnly);

    bool isBackground() const { return isBackground_; }
    EngineLayer* layer() const;
    int lineSide() const { return lineSide_; }
    bool isDragging() const { return dragging_; }
    QPushButton* visibleButton() const { return visibleButton_; }
    CustomWidget* rightWidget() const { return rightWidget_; }
    QLabel* nameLabel() const { return nameLabel_; }
    QPushButton* clipIcon() const { return clipIcon_; }
    QPushButton* lockIcon() const { return lockIcon_; }
    QPushButton* lockAlphaIcon() const { return lockAlphaIcon_; }
    QPushButton* thumb() const { return thumb_; }

    // How the background row asks for a colour: true with the chosen colour
    // when the user confirmed. Tests install an answer; null restores the
    // standard colour dialog.
    using ColorChooser = std::function<bool(const QString& title, QColor* color)>;
    static void setColorChooser(ColorChooser chooser);

Q_SIGNALS:
    void checked(UILayerListItem* item);
    void drag(UILayerListItem* item);
    void dragEnter(UILayerListItem* item, bool top);
    void dragLeave(UILayerListItem* item);
    void dropAt(UILayerListItem* item, bool top);
    void dragOver(UILayerListItem* item);
    // A double click on the right part: the panel renames its current layer.
    void renameRequested();

public Q_SLOTS:
    void onVisibleBtnClicked();
    void onRightWidgetPressed();
    void onRightWidgetReleased();
    void onRefreshThumb();
    void onLayerVisibleChanged(bool show);
    void onLayerParamsChanged();

protected:
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void disconnectLayer();
    void setVisibleIcon(bool visible, bool white);
    void showThumbnail();

    QPointer<UILayerListView> list_;
    bool isBackground_ = false;
    QPointer<EngineLayer> layer_;
    QPointer<EngineWork> work_;
    int lineSide_ = -1;
    bool dragging_ = false;
    bool deleteAfterDrag_ = false;

    QPushButton* visibleButton_ = nullptr;
    CustomWidget* rightWidget_ = nullptr;
    QHBoxLayout* rightLayout_ = nullptr;
    QPushButton* clipIcon_ = nullptr;
    QSpacerItem* clipGap_ = nullptr;
    bool clipGapInLayout_ = false;
    QPushButton* thumb_ = nullptr;
    QLabel* nameLabel_ = nullptr;
    QPushButton* lockIcon_ = nullptr;
    QPushButton* lockAlphaIcon_ = nullptr;
};
