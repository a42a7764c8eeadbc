/*
 * Builds a pop-up menu holding one row of six speed buttons in a radio group, with the first
 * button checked. A check is turned into the changed signal carrying the speed.
 */
#include "ui/panels/replay/ui_play_speed_menu.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "ui/kit/custom_widget.h"
#include "ui/kit/radio_group.h"
#include "ui/kit/ui.h"

namespace {
constexpr int kSpeeds[] = {1, 2, 4, 8, 16, 32};
}

int UIPlaySpeedMenu::speedAt(int index) {
    // An index outside 0 to 5 falls back to speed 1.
    return index >= 0 && index < 6 ? kSpeeds[index] : 1;
}

UIPlaySpeedMenu::UIPlaySpeedMenu(QWidget* parent) : CustomMenu(kWidgetHolder, parent) {
    CustomWidget* central = CustomWidget::createNamed(QStringLiteral("speedmenu-central"));
    QVBoxLayout* layout = UI::createVLayout(13, 11, 13, 12, 0, central);
    auto* title = new QLabel(QStringLiteral("播放速度"));
    title->setObjectName(QStringLiteral("speedmenu-title"));
    layout->addWidget(title);
    layout->addSpacing(15);
    QHBoxLayout* row = UI::createHLayoutUniform(0, 6, nullptr);
    layout->addLayout(row);
    group_ = new RadioGroup(this, false);
    for (int i = 0; i < 6; ++i) {
        auto* button = new QPushButton;
        button->setObjectName(QStringLiteral("speed-button"));
        button->setFixedSize(28, 24);
        row->addWidget(button);
        // The last argument is true only for index 0, so speed 1 starts checked.
        group_->addButton(button, QString::number(kSpeeds[i]), QString(), QString(), QString(),
                          i == 0);
    }
    row->addStretch();
    // The group reports a button index, which speedAt turns into the speed, so index 3 emits 8.
    connect(group_, &RadioGroup::oneChecked, this,
            [this](int idx) { Q_EMIT changed(speedAt(idx)); });
    // The central widget is placed in the menu through a widget action, so the menu shows widgets
    // instead of plain entries.
    auto* action = new QWidgetAction(this);
    action->setDefaultWidget(central);
    addAction(action);
}
