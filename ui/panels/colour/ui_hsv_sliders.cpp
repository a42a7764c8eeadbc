/*
 * Builds three rows of label, slider and spin box for hue, saturation and value, and keeps all of
 * them showing one stored colour. An edit in any slider or box goes to onRowChanged, which asks
 * color_rules for the colour with just that field changed, shows it through setColor and only then
 * emits changed. setColor writes the sliders with their notify flag off and the boxes under a
 * signal blocker, so showing a colour never re-enters onRowChanged.
 */
#include "ui/panels/colour/ui_hsv_sliders.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/dialogs/color_rules.h"
#include "ui/kit/ui.h"
#include "ui/kit/zov_slider.h"

UIHsvSliders::UIHsvSliders(QWidget* parent) : CustomWidget(parent) {
    auto* layout = UI::createVLayout(10, 2, 10, 4, 2, this);
    const char* const letters[] = {"H", "S", "V"};
    // Slider and box of a row get the same range, so a number from one always fits the other.
    const int maxima[] = {359, 100, 100};
    for (int row = 0; row < 3; ++row) {
        auto* line = UI::createHLayoutUniform(0, 8, nullptr);
        auto* label = new QLabel(QLatin1String(letters[row]), this);
        label->setObjectName(QStringLiteral("lb-12-4-2"));
        auto* slider = new ZovSlider(this);
        slider->setGrooveHeight(6);
        slider->setRange(0, maxima[row]);
        // Only the hue groove is fixed; the saturation and value grooves depend on the current
        // colour and are redrawn in setColor.
        if (row == Hue) {
            slider->setGradient(color_rules::hueGroove());
        }
        auto* box = new QSpinBox(this);
        box->setRange(0, maxima[row]);
        box->setFixedSize(35, 20);
        box->setAlignment(Qt::AlignCenter);
        // A number counts once typed in full (Enter or leaving the box), not
        // at every digit: the box is rewritten from the colour it makes.
        box->setKeyboardTracking(false);
        UI::instance()->disableWheel(box);
        line->addWidget(label);
        line->addWidget(slider, 1);
        line->addWidget(box);
        layout->addLayout(line);
        sliders_[row] = slider;
        boxes_[row] = box;
        // The row is captured by value, so each of the six lambdas reports the row it was made
        // for.
        const Row r = Row(row);
        connect(slider, &ZovSlider::valueChanged, this, [this, r](int v) { onRowChanged(r, v); });
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this,
                [this, r](int v) { onRowChanged(r, v); });
    }
}

void UIHsvSliders::setColor(const QColor& color) {
    if (color == color_) {
        return;
    }
    color_ = color;
    const color_rules::Numbers n = color_rules::numbersOf(color);
    const int values[] = {n.h, n.s, n.v};
    for (int row = 0; row < 3; ++row) {
        sliders_[row]->setValue(values[row], false);
        const QSignalBlocker blocker(boxes_[row]);
        boxes_[row]->setValue(values[row]);
    }
    // Both grooves are rebuilt from the new colour, so each shows the range its slider would
    // produce with the other two fields held.
    sliders_[Saturation]->setGradient(color_rules::saturationGroove(color));
    sliders_[Value]->setGradient(color_rules::valueGroove(color));
}

void UIHsvSliders::onRowChanged(Row row, int value) {
    static const color_rules::Field fields[] = {color_rules::Field::H, color_rules::Field::S,
                                                color_rules::Field::V};
    // The new colour keeps the other two fields of color_; when it equals the colour already held,
    // nothing is shown or emitted.
    const QColor next = color_rules::edited(color_, fields[row], value);
    if (next == color_) {
        return;
    }
    // Showing before emitting means listeners reading color() get the new colour, and the row's
    // other widget already shows the same number.
    setColor(next);
    Q_EMIT changed(next);
}
