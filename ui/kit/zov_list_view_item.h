#pragma once

#include <QMap>
#include <QPoint>
#include <QVariant>

#include "ui/kit/custom_widget.h"

// One row widget of a recycling list. The list sets its "row" property and
// fills it with setData; an item that scrolls out of the window is hidden,
// told by recycle() and parked for reuse.
class ZovListViewItem : public CustomWidget {
public:
    explicit ZovListViewItem(QWidget* parent = nullptr);

    virtual void setData(const QMap<int, QVariant>& data) = 0;
    virtual void recycle() {}
    // Called once per press when the pointer has moved the drag distance.
    virtual void startDrag(const QPoint& pressPos) { Q_UNUSED(pressPos); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
    QPoint pressPos_;
};

// What the owner of a list supplies: new items and the fixed row size.
class IZovListViewItemCreator {
public:
    virtual ZovListViewItem* createItem() = 0;
    virtual int itemWidth() { return 0; }
    virtual int itemHeight() { return 0; }
};
