#pragma once

#include <QMap>
#include <QVariant>

#include "ui/kit/zov_list_view_item.h"

class CustomWidget;
class EngineWork;
class ImageWidget;
class QLabel;
class QPushButton;

// One cell of the frame strip: the frame's thumbnail, its number, the "封面"
// mark on the cover frame, a blue border while checked and a blue edge where
// a dragged frame would land. Drags carry the frame index as "zov/frame".
class UIAnimationItem : public ZovListViewItem {
    Q_OBJECT
public:
    static constexpr int kSize = 60;

    UIAnimationItem(EngineWork* work, QWidget* parent = nullptr);

    int index() const { return index_; }
    int frameId() const { return id_; }
    bool isChecked() const { return checked_; }
    // -1 none, 1 left edge, 0 right edge.
    int dropMark() const { return dropMark_; }
    // The border button's style (exposed for tests and screenshots).
    QString borderStyle() const;
    QLabel* indexLabel() const { return indexLabel_; }
    QPushButton* coverMark() const { return coverMark_; }
    ImageWidget* thumbnail() const { return thumb_; }
    // How many thumbnails this item has rendered.
    int thumbnailRenders() const { return renders_; }

    void setData(const QMap<int, QVariant>& row) override;
    void recycle() override;
    void startDrag(const QPoint& pressPos) override;

Q_SIGNALS:
    void clicked(int index, bool shift, bool ctrl);
    void drag(UIAnimationItem* item);
    void dragEnter(UIAnimationItem* item, bool atLeft);
    void dragLeave(UIAnimationItem* item);
    void dropAt(UIAnimationItem* item, bool atLeft);
    void dragOver(UIAnimationItem* item);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void updateBorder();

    EngineWork* work_;
    int id_ = -1;
    int index_ = -1;
    bool checked_ = false;
    int dropMark_ = -1;
    int renders_ = 0;
    bool dragging_ = false;
    bool deleteAfterDrag_ = false;
    QPushButton* border_ = nullptr;
    CustomWidget* overlay_ = nullptr;
    QLabel* indexLabel_ = nullptr;
    QPushButton* coverMark_ = nullptr;
    ImageWidget* thumb_ = nullptr;
};
