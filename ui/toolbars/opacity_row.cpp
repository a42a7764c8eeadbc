/*
 * Builds the opacity label, slider and percent box on a bar and keeps the two controls in step.
 * Each handler sets busy_ while it moves the other control, so the echo that move triggers returns
 * at once and the setter runs only once per user change.
 */
#include "ui/toolbars/opacity_row.h"

#include <QLabel>
#include <QSpinBox>

#include "ui/kit/ui.h"
#include "ui/kit/zov_slider.h"
#include "ui/toolbars/toolbar.h"

OpacityRow::OpacityRow(Toolbar* bar, std::function<double()> getter,
                       std::function<void(double)> setter)
    : QObject(bar), setter_(std::move(setter)) {
    auto* label = new QLabel(QStringLiteral("不透明度"));
    label->setObjectName(QStringLiteral("lb-12-4-6"));
    bar->addWidget(label);
    bar->addSpacing(14);
    slider_ = new ZovSlider();
    slider_->setRange(0, 100);
    slider_->setFixedWidth(100);
    bar->addWidget(slider_);
    bar->addSpacing(8);
    box_ = new QSpinBox();
    box_->setSuffix(QStringLiteral("%"));
    box_->setRange(0, 100);
    box_->setFixedSize(35, 20);
    box_->setAlignment(Qt::AlignCenter);
    box_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    bar->addWidget(box_);
    UI::instance()->disableWheel(box_);

    // int() truncates, so an engine value of 0.557 shows as 55, not 56.
    const int percent = int(getter() * 100.0);
    slider_->setValue(percent, false);
    box_->setValue(percent);

    // Connected only after the initial values are set, so filling in the controls reaches no
    // handler and calls no setter.
    connect(slider_, &ZovSlider::valueChanged, this, &OpacityRow::onSlider);
    connect(box_, QOverload<const QString&>::of(&QSpinBox::valueChanged), this,
            [this](const QString&) { onBox(); });
}

void OpacityRow::onSlider(int value) {
    if (busy_) {
        return;
    }
    busy_ = true;
    box_->setValue(value);
    busy_ = false;
    // busy_ is already cleared, so the setter may change the controls again; a value of 40 is sent
    // as 0.4.
    setter_(value / 100.0);
}

void OpacityRow::onBox() {
    if (busy_) {
        return;
    }
    busy_ = true;
    // Both the slider and the setter read the box's value, so they get the same number.
    slider_->setValue(box_->value(), false);
    busy_ = false;
    setter_(box_->value() / 100.0);
}
