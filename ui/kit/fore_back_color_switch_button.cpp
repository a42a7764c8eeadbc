/*
 * Shows the colour panel's two colours as overlapping swatches, with a swap button, and keeps
 * current_ in step with whichever swatch is raised. All three buttons lead to switchColor. It
 * flips current_, raises the matching swatch and emits changed with that colour read from the
 * settings. setColor writes the shared settings and restyles, so the swatches show what the
 * settings held at the last restyle.
 */
#include "ui/kit/fore_back_color_switch_button.h"

#include <QIcon>
#include <QPushButton>

#include "foundation/setting.h"

namespace {

QString swatchStyle(const QColor& color) {
    return QStringLiteral("background:%1;border:1px solid rgba(0,0,0,0.26);border-radius:2px;")
        .arg(color.name(QColor::HexRgb));
}

}  // namespace

ForeBackColorSwitchButton::ForeBackColorSwitchButton(QWidget* parent) : CustomWidget(parent) {
    // Within 40x40, the front swatch covers 0..25 and the back one 14..39, overlapping by 12
    // pixels; the swap button fills the free top-right corner.
    setFixedSize(40, 40);
    back_ = new QPushButton(this);
    back_->setObjectName(QStringLiteral("back-swatch"));
    back_->setGeometry(14, 14, 26, 26);
    // Clicking the swatch that is already on top does nothing; only the hidden one switches.
    connect(back_, &QPushButton::clicked, this, [this] {
        if (current_ == Fore) {
            switchColor();
        }
    });
    // Created after the back swatch, so it starts stacked on top, matching current_'s initial
    // value of Fore.
    front_ = new QPushButton(this);
    front_->setObjectName(QStringLiteral("front-swatch"));
    front_->setGeometry(0, 0, 26, 26);
    connect(front_, &QPushButton::clicked, this, [this] {
        if (current_ == Back) {
            switchColor();
        }
    });
    swap_ = new QPushButton(this);
    swap_->setObjectName(QStringLiteral("swap"));
    swap_->setGeometry(26, 0, 14, 14);
    swap_->setIcon(QIcon(QStringLiteral(":/rc/svgs/jiaohuan.svg")));
    swap_->setStyleSheet(QStringLiteral("border:none;background:transparent;"));
    connect(swap_, &QPushButton::clicked, this, &ForeBackColorSwitchButton::switchColor);
    restyle();
}

void ForeBackColorSwitchButton::switchColor() {
    const setting::ColorPanel& panel = Setting::instance()->colorPanel;
    if (current_ == Back) {
        current_ = Fore;
        front_->raise();
        // The colour emitted is read from the settings, so it reflects any setColor made since
        // construction.
        Q_EMIT changed(Fore, panel.color1);
    } else {
        current_ = Back;
        back_->raise();
        Q_EMIT changed(Back, panel.color2);
    }
}

void ForeBackColorSwitchButton::setColor(ForeBack which, const QColor& color) {
    setting::ColorPanel& panel = Setting::instance()->colorPanel;
    if (which == Fore) {
        panel.color1 = color;
    } else {
        panel.color2 = color;
    }
    // Listeners to the panel hear of the change before it is saved, and the swatches are restyled
    // last from the values just written.
    Q_EMIT panel.changed();
    panel.save();
    restyle();
}

void ForeBackColorSwitchButton::restyle() {
    const setting::ColorPanel& panel = Setting::instance()->colorPanel;
    front_->setStyleSheet(swatchStyle(panel.color1));
    back_->setStyleSheet(swatchStyle(panel.color2));
}
