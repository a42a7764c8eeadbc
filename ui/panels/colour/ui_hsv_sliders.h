#pragma once

#include <QColor>

#include "ui/kit/custom_widget.h"

class QSpinBox;
class ZovSlider;

// Hue, saturation and value as three slider rows with number boxes, under the
// colour ring. The saturation and value grooves show the range their slider
// would produce for the current colour.
class UIHsvSliders : public CustomWidget {
    Q_OBJECT
public:
    enum Row { Hue = 0, Saturation = 1, Value = 2 };

    explicit UIHsvSliders(QWidget* parent = nullptr);

    QColor color() const { return color_; }
    // Shows a colour; nothing when it is the one shown. Sliders and boxes are
    // set without signals, so showing never reports a colour back.
    void setColor(const QColor& color);

    ZovSlider* slider(Row row) const { return sliders_[row]; }
    QSpinBox* box(Row row) const { return boxes_[row]; }

Q_SIGNALS:
    void changed(QColor color);

private:
    void onRowChanged(Row row, int value);

    QColor color_;
    ZovSlider* sliders_[3] = {};
    QSpinBox* boxes_[3] = {};
};
