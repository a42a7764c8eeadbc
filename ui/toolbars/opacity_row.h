#pragma once

#include <QObject>
#include <functional>

class QSpinBox;
class Toolbar;
class ZovSlider;

// The "不透明度" row of the bucket and leaf-pen bars: a slider and a percent
// box bound to one engine value. Whichever control the user moves, the other
// follows and the engine gets the new value exactly once.
class OpacityRow : public QObject {
    Q_OBJECT
public:
    // Adds label, slider and box to the bar's row; both show getter() x 100
    // and construction calls no setter.
    OpacityRow(Toolbar* bar, std::function<double()> getter, std::function<void(double)> setter);

    ZovSlider* slider() const { return slider_; }
    QSpinBox* box() const { return box_; }

private:
    void onSlider(int value);
    void onBox();

    std::function<void(double)> setter_;
    ZovSlider* slider_;
    QSpinBox* box_;
    bool busy_ = false;
};
