#pragma once

#include <QColor>
#include <QList>

#include "ui/kit/custom_widget.h"

class QLineEdit;
class ZovSlider;

// One parameter row of the filter dialog: a label, a slider working in
// integer positions and a read-only number field. The value reaches its
// owner when the mouse button is released on the slider, not while dragging.
class UIFilterSliderItem : public CustomWidget {
    Q_OBJECT
public:
    explicit UIFilterSliderItem(QWidget* parent = nullptr);

    QWidget* init(const QString& label, float minimum, float maximum, float value,
                  int stepsPerUnit);
    QWidget* initWithColors(const QString& label, const QList<QColor>& colors, float minimum,
                            float maximum, float value, int stepsPerUnit);
    // Shows the value and moves the slider, without any signal.
    void setValue(float value);

    ZovSlider* slider() const { return slider_; }
    QLineEdit* field() const { return field_; }

public Q_SLOTS:
    void onSliderChanged(int position);

Q_SIGNALS:
    void sliderChanged(float val);

private:
    QWidget* build(const QString& label, float value);

    ZovSlider* slider_ = nullptr;
    QLineEdit* field_ = nullptr;
    float minimum_ = 0;
    float maximum_ = 0;
    int steps_ = 1;
    QList<QColor> colors_;
};
