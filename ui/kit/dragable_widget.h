#pragma once

#include <QPoint>
#include <QPointer>

#include "ui/kit/custom_widget.h"

// A title-bar area that moves its window with the left button and, for main
// windows, maximises and restores it on a double click.
class DragableWidget : public CustomWidget {
    Q_OBJECT
public:
    explicit DragableWidget(QWidget* parent = nullptr);

    // `inset` shrinks the grab area: by that many pixels at the left, top and
    // right for a press, on all four sides for a double click, so that the
    // window's resize zones along its edges stay reachable.
    void setWindow(QWidget* window, bool maximizeOnDoubleClick, int inset);

    bool isDragging() const { return dragging_; }

Q_SIGNALS:
    // After a double click maximised or restored the window.
    void stateChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QRect pressArea() const;
    QRect doubleClickArea() const;

    QPointer<QWidget> window_;
    bool dragging_ = false;
    QPoint dragOffset_;
    bool maximizeOnDoubleClick_ = false;
    int inset_ = 0;
};
