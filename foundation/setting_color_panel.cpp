/*
 * Holds the colour panel's state and turns it into JSON and back: the history group and the user
 * groups go through ColorGroup, while the built-in group is rebuilt from the fixed table at
 * construction and only its checked flag travels, as buildinGroupChecked.
 */
#include "foundation/setting_color_panel.h"

#include <QJsonArray>
#include <algorithm>

#include "foundation/color_utils.h"

namespace setting {

namespace {
const char* const kBuiltinColors[] = {
    "#000000", "#ffffff", "#fcefe8", "#ffd494", "#ffe92c", "#ffc23f", "#ff9c00",
    "#ff6420", "#dc3023", "#9d2933", "#c9dd22", "#9ed900", "#16a951", "#057748",
    "#44cef6", "#1685a9", "#177cb0", "#2e4e7e", "#3b2e7e", "#4a4266",
};
}  // namespace

QList<QColor> ColorPanel::builtinColors() {
    QList<QColor> colors;
    for (const char* hex : kBuiltinColors) {
        colors.append(colorFromHex(QLatin1String(hex)));
    }
    return colors;
}

ColorPanel::ColorPanel(QObject* parent) : Base(parent) {
    // The history group is a child object but stays out of `groups`, so only its own key saves it.
    historyGroup = new ColorGroup(this);
    historyGroup->name = QStringLiteral("记忆色");
    historyGroup->maxColors = kMaxHistoryColors;

    auto* builtin = new ColorGroup(this);
    builtin->builtin = true;
    builtin->name = QStringLiteral("基本色");
    builtin->colors = builtinColors();
    // Appended first, so it stays at index 0 ahead of any group deserialize() or addColorGroup()
    // adds.
    groups.append(builtin);

    color1 = QColor(0xff, 0x00, 0x00, 255);
    color2 = QColor(0x00, 0x00, 0xff, 255);
}

QJsonObject ColorPanel::serialize() {
    QJsonObject obj;
    obj.insert(QStringLiteral("showHsvSlider"), showHsvSlider);
    obj.insert(QStringLiteral("showHistoryColor"), showHistoryColor);
    obj.insert(QStringLiteral("color1"), colorToHex(color1));
    obj.insert(QStringLiteral("color2"), colorToHex(color2));
    obj.insert(QStringLiteral("historyColors"), historyGroup->serialize());
    QJsonArray selfGroups;
    for (ColorGroup* group : groups) {
        if (group->builtin) {
            // Side effect: the member is refreshed from the built-in group here, so the flag
            // written below matches what the panel shows.
            buildinGroupChecked = group->isChecked;
        } else {
            selfGroups.append(group->serialize());
        }
    }
    obj.insert(QStringLiteral("selfColorsGroups"), selfGroups);
    obj.insert(QStringLiteral("buildinGroupChecked"), buildinGroupChecked);
    return obj;
}

void ColorPanel::deserialize(const QJsonObject& obj) {
    if (obj.isEmpty()) {
        return;
    }
    showHsvSlider = obj.value(QStringLiteral("showHsvSlider")).toBool(false);
    showHistoryColor = obj.value(QStringLiteral("showHistoryColor")).toBool(false);
    color1 = colorFromHex(obj.value(QStringLiteral("color1")).toString());
    color2 = colorFromHex(obj.value(QStringLiteral("color2")).toString());
    historyGroup->deserialize(obj.value(QStringLiteral("historyColors")).toObject());
    const QJsonArray selfGroups = obj.value(QStringLiteral("selfColorsGroups")).toArray();
    // At most 1000 user groups are read; each is appended after those held, as a new child object.
    const int taken = std::min(selfGroups.size(), kMaxUserGroups);
    for (int i = 0; i < taken; ++i) {
        auto* group = new ColorGroup(this);
        group->deserialize(selfGroups.at(i).toObject());
        groups.append(group);
    }
    logDropped("the colour groups", selfGroups.size() - taken, kMaxUserGroups);
    buildinGroupChecked = obj.value(QStringLiteral("buildinGroupChecked")).toBool(false);
    // groups[0] is the built-in group set up in the constructor, so its checked state is restored
    // here.
    if (!groups.isEmpty()) {
        groups.first()->isChecked = buildinGroupChecked;
    }
}

ColorGroup* ColorPanel::addColorGroup(const QString& name) {
    auto* group = new ColorGroup(this);
    group->name = name;
    groups.append(group);
    // Listeners are told before save() marks the panel dirty and climbs to the root.
    Q_EMIT changed();
    save();
    return group;
}

}  // namespace setting
