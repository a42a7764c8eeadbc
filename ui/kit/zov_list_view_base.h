#pragma once

#include <QList>
#include <QMap>
#include <QScrollArea>
#include <QVariant>
#include <QVector>

class CustomWidget;
class IZovListViewItemCreator;
class QBoxLayout;
class ZovListViewItem;

// The common part of the vertical and horizontal recycling lists: rows are
// plain data, only the rows in or near the window get an item, and two
// spacers stand in for the rest so the scroll bar stays true.
class ZovListViewBase : public QScrollArea {
    Q_OBJECT
public:
    void appendRow(const QMap<int, QVariant>& row, bool relayout);
    // An index outside the rows is ignored.
    void updateRow(int index, const QMap<int, QVariant>& row);
    void clear();
    void setContentsMargins(int left, int top, int right, int bottom);
    QVector<QMap<int, QVariant>>& rows() { return rows_; }
    void emptyHook(int) {}

    // Exposed for tests and owners.
    const QList<ZovListViewItem*>& shownItems() const { return shown_; }
    int poolSize() const { return pool_.size(); }
    CustomWidget* leadSpacer() const { return top_; }
    CustomWidget* trailSpacer() const { return bottom_; }

public Q_SLOTS:
    void refresh();
    void onScroll(int value);

protected:
    ZovListViewBase(IZovListViewItemCreator* creator, Qt::Orientation orientation, QWidget* parent);
    void resizeEvent(QResizeEvent* event) override;
    QScrollBar* ownScrollBar() const;
    // The vertical list adds the footer and the load-more signal.
    virtual void afterLayout(int value, int size, int extent) {
        Q_UNUSED(value);
        Q_UNUSED(size);
        Q_UNUSED(extent);
    }
    QBoxLayout* itemLayout() const { return layout_; }
    int rowSize() const;

private:
    void setSpacerLength(CustomWidget* spacer, int length);

    IZovListViewItemCreator* creator_;
    Qt::Orientation orientation_;
    QBoxLayout* layout_ = nullptr;
    CustomWidget* top_ = nullptr;
    CustomWidget* bottom_ = nullptr;
    QList<ZovListViewItem*> shown_;
    QList<ZovListViewItem*> pool_;
    QVector<QMap<int, QVariant>> rows_;
};
