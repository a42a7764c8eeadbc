#pragma once

#include <QVector>

#include "ui/kit/custom_widget.h"

class QPushButton;

// The 3 x 3 anchor picker of the canvas-size dialog: one checked cell, with
// arrows around it showing where the canvas grows.
class AnchorWidget : public CustomWidget {
    Q_OBJECT
public:
    explicit AnchorWidget(QWidget* parent = nullptr);

    // -1 until set, else row * 3 + column.
    int anchor() const { return anchor_; }
    void setAnchor(int cell);
    QPushButton* cell(int index) const { return cells_.value(index); }
    // The picture each cell shows (exposed for tests).
    QString cellIcon(int index) const;

private:
    int anchor_ = -1;
    QVector<QPushButton*> cells_;
};
