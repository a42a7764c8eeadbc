#pragma once

#include <QJsonObject>
#include <QList>

#include "foundation/setting_base.h"
#include "foundation/setting_color_panel.h"
#include "foundation/setting_layer_panel.h"
#include "foundation/setting_menu.h"
#include "foundation/setting_pen_panel.h"
#include "foundation/setting_publish.h"
#include "foundation/setting_runtime.h"
#include "foundation/setting_storage.h"
#include "foundation/setting_team.h"
#include "foundation/setting_tools_setting.h"
#include "foundation/setting_user.h"

// Root of the settings tree. Groups are members reached through instance();
// a group's save() climbs here, and the root queues the newest state for the
// writer thread.
class Setting : public setting::Base {
    Q_OBJECT
public:
    Setting();
    ~Setting() override;

    static Setting* instance();

    void load();
    void save() override;
    void stop();
    QList<setting::Base*> groups();

    // Construction order matters: runTime first, so the data folder is known.
    setting::RunTime runTime;
    setting::User user;
    setting::Menu menu;
    setting::ColorPanel colorPanel;
    setting::PenPanel penPanel;
    setting::ToolsSetting toolsSetting;
    setting::Publish publish;
    setting::Team team;
    setting::LayerPanel layerPanel;
    SettingStorage storage;
    QJsonObject root;
};
