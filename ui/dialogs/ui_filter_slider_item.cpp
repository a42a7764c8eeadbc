/*
 * Builds one slider row and converts between the slider's integer positions and the parameter's
 * float value. init and initWithColors store the range and the steps per unit, then build() lays
 * out the label, slider and field, places the slider through filter_rules and emits the starting
 * value once. After that, a value is emitted only on sliderReleased, converted back with
 * filter_rules::valueOf. setValue moves the slider and updates the text without emitting anything.
 */
#include "ui/dialogs/ui_filter_slider_item.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "ui/dialogs/filter_rules.h"
#include "ui/kit/ui.h"
#include "ui/kit/zov_slider.h"

UIFilterSliderItem::UIFilterSliderItem(QWidget* parent) : CustomWidget(parent) {
    setStyleSheet(QStringLiteral(
        "QLineEdit{   background:rgb(245,246,247);   border:1px solid rgb(192, 193, 194);   "
        "border-radius:4px;   font-family:Microsoft YaHei;   font-size:14px;   "
        "font-weight:300;   color:#222222;}"));
    setFixedHeight(40);
}

QWidget* UIFilterSliderItem::init(const QString& label, float minimum, float maximum, float value,
                                  int stepsPerUnit) {
    minimum_ = minimum;
    maximum_ = maximum;
    steps_ = stepsPerUnit;
    // Cleared so that a row set up with init always gets the plain two-colour slider.
    colors_.clear();
    return build(label, value);
}

QWidget* UIFilterSliderItem::initWithColors(const QString& label, const QList<QColor>& colors,
                                            float minimum, float maximum, float value,
                                            int stepsPerUnit) {
    minimum_ = minimum;
    maximum_ = maximum;
    steps_ = stepsPerUnit;
    colors_ = colors;
    return build(label, value);
}

QWidget* UIFilterSliderItem::build(const QString& text, float value) {
    QHBoxLayout* row = UI::createHLayout(0, 0, 50, 0, 20, this);
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("lb-14-4-2"));
    slider_ = new ZovSlider(this);
    if (!colors_.isEmpty()) {
        slider_->setGradient(colors_.toVector());
    } else {
        slider_->setColors(QColor(0x37, 0x7B, 0xF6), QColor(0xDC, 0xDC, 0xDD));
    }
    field_ = new QLineEdit(this);
    label->adjustSize();
    row->addStretch();
    row->addWidget(label, 0, Qt::AlignRight);
    slider_->setFixedWidth(300);
    // The slider runs from 0 to the position count filter_rules derives from the range and steps,
    // so it stores positions, never values.
    slider_->setRange(0, filter_rules::positions(minimum_, maximum_, steps_));
    const int start = filter_rules::positionOf(value, minimum_, steps_);
    // Moved without a signal; the starting value reaches the field and the owner through
    // onSliderChanged below instead.
    slider_->setValue(start, false);
    row->addWidget(slider_, 0, Qt::AlignRight);
    field_->setFixedSize(50, 25);
    field_->setAlignment(Qt::AlignCenter);
    field_->setReadOnly(true);
    // It only shows the value: no caret, no text cursor, no focus to type in.
    field_->setFocusPolicy(Qt::NoFocus);
    field_->setCursor(Qt::ArrowCursor);
    field_->setContextMenuPolicy(Qt::NoContextMenu);
    row->addWidget(field_, 0, Qt::AlignRight);
    // Reads the position at release time, so dragging emits nothing until the mouse button comes
    // up.
    connect(slider_, &ZovSlider::sliderReleased, this,
            [this] { onSliderChanged(slider_->value()); });
    // Emits sliderChanged during construction, before any owner has connected to it.
    onSliderChanged(start);
    return this;
}

void UIFilterSliderItem::setValue(float value) {
    // Uses six significant digits, while onSliderChanged uses two decimals, so 0.5 reads 0.5 after
    // setValue and 0.50 after a release.
    field_->setText(QString::number(double(value), 'g', 6));
    slider_->setValue(filter_rules::positionOf(value, minimum_, steps_), false);
}

void UIFilterSliderItem::onSliderChanged(int position) {
    const float value = filter_rules::valueOf(position, minimum_, steps_);
    field_->setText(QString::number(double(value), 'f', 2));
    Q_EMIT sliderChanged(value);
}
