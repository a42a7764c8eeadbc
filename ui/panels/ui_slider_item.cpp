/*
 * Binds one number of a Params bag to a slider and a spin box. A change in either control writes
 * the shown integer divided by scale into the bag. The bag's changedF signal drives
 * onParamsChanged, which refreshes the controls, or refreshes the bounds when the changed name is
 * the min or max name. setRange and setRangeParams clear live_, so nothing is written until the
 * next announcement of the bag sets it again.
 */
#include "ui/panels/ui_slider_item.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>

#include "engine/api/params.h"
#include "ui/kit/zov_slider.h"
#include "ui/panels/slider_rules.h"

namespace {

// A spin box in a scrolling panel must not eat the wheel.
class WheelEater : public QObject {
public:
    using QObject::QObject;
    // Returning true swallows wheel events before the spin box sees them; every other event passes
    // through.
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Wheel; }
};

}  // namespace

UISliderItem::UISliderItem(const QString& label, Params* params, const QString& name,
                           QWidget* parent)
    : QWidget(parent),
      row_(new QHBoxLayout(this)),
      slider_(new ZovSlider(this)),
      editor_(new QSpinBox(this)),
      params_(params),
      name_(name) {
    setAttribute(Qt::WA_StyledBackground, true);
    row_->setContentsMargins(8, 0, 0, 0);
    row_->setSpacing(0);
    auto* caption = new QLabel(this);
    caption->setTextFormat(Qt::PlainText);
    caption->setText(label);
    caption->setFixedWidth(50);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row_->addWidget(caption, 0, Qt::AlignVCenter);
    slider_->setFixedHeight(20);
    slider_->setRange(0, 100);
    row_->addWidget(slider_, 1, Qt::AlignVCenter);
    row_->addSpacing(4);

    // The filter is parented to the editor, so it is deleted with it.
    editor_->installEventFilter(new WheelEater(editor_));
    editor_->setFixedSize(35, 20);
    editor_->setAlignment(Qt::AlignCenter);
    editor_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // The editor stays hidden until addEditor places it in the row.
    editor_->hide();

    if (params_) {
        connect(params_, &Params::changedF, this,
                [this](const QString& n, double, double) { onParamsChanged(n); });
    }
    connect(slider_, &ZovSlider::valueChanged, this, &UISliderItem::onSliderChanged);
    connect(editor_, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int) { onEditorChanged(); });
}

UISliderItem* UISliderItem::setRange(float min, float max, float scale, const QString& suffix,
                                     bool linear) {
    live_ = false;
    linear_ = linear;
    scale_ = scale;
    // Both controls then take these integer bounds through applyRanges, so a linear slider moves
    // in the shown units.
    minimum_ = slider_rules::scaledBound(min, scale);
    maximum_ = slider_rules::scaledBound(max, scale);
    applyRanges();
    editor_->setSuffix(suffix);
    return this;
}

UISliderItem* UISliderItem::setRangeParams(const QString& minName, const QString& maxName,
                                           float scale, const QString& suffix, bool linear) {
    live_ = false;
    minName_ = minName;
    maxName_ = maxName;
    editor_->setSuffix(suffix);
    linear_ = linear;
    scale_ = scale;
    // A non-linear slider runs over fixed positions 1 to 1000, which toValue maps onto
    // minimum_..maximum_; those bounds stay as they were until the bag announces minName or
    // maxName.
    if (!linear) {
        const QSignalBlocker blocker(slider_);
        slider_->setRange(1, 1000);
    }
    return this;
}

UISliderItem* UISliderItem::addEditor(bool divider, bool framed) {
    if (divider) {
        auto* line = new QWidget(this);
        line->setAttribute(Qt::WA_StyledBackground, true);
        line->setFixedWidth(1);
        line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        line->setStyleSheet(QStringLiteral("background:#F2F2F3;"));
        row_->addWidget(line);
    }
    if (!framed) {
        editor_->setProperty("naked", QVariant(true));
    }
    row_->addWidget(editor_, 0, Qt::AlignVCenter);
    editor_->show();
    return this;
}

UISliderItem* UISliderItem::setMargins(int left, int top, int right, int bottom) {
    row_->setContentsMargins(left, top, right, bottom);
    return this;
}

int UISliderItem::toValue(int position) const {
    // In linear mode the position is the value; otherwise slider_rules maps between the two within
    // the current bounds.
    return linear_ ? position : slider_rules::sliderToValue(position, minimum_, maximum_);
}

int UISliderItem::toSliderPos(int value) const {
    return linear_ ? value : slider_rules::valueToSlider(value, minimum_, maximum_);
}

void UISliderItem::applyRanges() {
    // setRange can clamp the current value; blocking both controls keeps that clamp from emitting
    // valueChanged.
    const QSignalBlocker blockSlider(slider_);
    const QSignalBlocker blockEditor(editor_);
    slider_->setRange(minimum_, maximum_);
    editor_->setRange(minimum_, maximum_);
}

void UISliderItem::onSliderChanged(int value) {
    // A zero scale would divide by zero. Example: position 50 with scale 100 in linear mode writes
    // 0.5.
    if (!live_ || !params_ || scale_ == 0.0f) {
        return;
    }
    params_->setNumber(name_, toValue(value) / double(scale_));
}

void UISliderItem::onEditorChanged() {
    if (!live_ || !params_ || scale_ == 0.0f) {
        return;
    }
    // The editor already holds the shown integer, so the slider mapping is skipped.
    params_->setNumber(name_, editor_->value() / double(scale_));
}

void UISliderItem::onParamsChanged(const QString& n) {
    // Clearing live_ makes both change handlers return early during the updates below, so an
    // announcement never echoes back into the bag.
    live_ = false;
    if (params_) {
        if (n == name_) {
            // Example: a bag value of 0.256 with scale 100 gives 25.6, which becomes 26.
            const int v = slider_rules::roundHalfUp(params_->getNumber(n) * double(scale_));
            {
                const QSignalBlocker blocker(slider_);
                slider_->setValue(toSliderPos(v), false);
            }
            editor_->setValue(v);
        } else if (!minName_.isEmpty() && n == minName_) {
            // Bounds read by name are not multiplied by scale, unlike those given to setRange.
            minimum_ = slider_rules::roundHalfUp(params_->getNumber(n));
            applyRanges();
        } else if (!maxName_.isEmpty() && n == maxName_) {
            maximum_ = slider_rules::roundHalfUp(params_->getNumber(n));
            applyRanges();
        }
    }
    // This runs on every announcement, even for names the row ignores, and that is how the first
    // one after configuration makes the row live.
    live_ = true;
}
