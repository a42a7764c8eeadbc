// "s.dat": the settings file as SettingStorage reads it, then every group
// reading its object as Setting::load hands it over, and writing it back.
// Input that is no compressed settings file is taken as the JSON text itself,
// so that mutations reach the group readers.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdint>
#include <cstdlib>

#include "foundation/setting_color_group.h"
#include "foundation/setting_color_panel.h"
#include "foundation/setting_layer_panel.h"
#include "foundation/setting_menu.h"
#include "foundation/setting_pen_panel.h"
#include "foundation/setting_publish.h"
#include "foundation/setting_storage.h"
#include "foundation/setting_tools_setting.h"
#include "foundation/setting_user.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > SettingStorage::kMaxJsonBytes) {
        return 0;
    }
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    QJsonObject root = SettingStorage::decode(bytes);
    if (root.isEmpty()) {
        root = QJsonDocument::fromJson(bytes).object();
    }

    setting::User user;
    setting::Menu menu;
    setting::ColorPanel colorPanel;
    setting::PenPanel penPanel;
    setting::ToolsSetting toolsSetting;
    setting::Publish publish;
    setting::LayerPanel layerPanel;
    for (setting::Base* group : std::initializer_list<setting::Base*>{
             &user, &menu, &colorPanel, &penPanel, &toolsSetting, &publish, &layerPanel}) {
        group->deserialize(root.value(group->jsonKey()).toObject());
        group->serialize();
    }

    // What the readers promise, whatever the file held.
    if (menu.recentOpens.size() > setting::Menu::kMaxRecentOpens ||
        publish.historyTopics.size() > setting::Publish::kMaxHistoryTopics ||
        penPanel.openedGroupIds.size() > setting::PenPanel::kMaxOpenedGroupIds ||
        penPanel.smoothValue < 0 || penPanel.smoothValue > setting::PenPanel::kMaxSmoothValue ||
        colorPanel.groups.size() > 1 + setting::ColorPanel::kMaxUserGroups ||
        colorPanel.historyGroup->colors.size() > setting::ColorPanel::kMaxHistoryColors) {
        std::abort();
    }
    for (const setting::ColorGroup* group : colorPanel.groups) {
        if (!group->builtin && group->colors.size() > setting::ColorGroup::kMaxColors) {
            std::abort();
        }
    }
    return 0;
}
