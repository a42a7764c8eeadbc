#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include "foundation/setting_base.h"
#include "foundation/setting_color_group.h"

namespace setting {

// Colour panel: options, the two current colours, the colour history and the
// colour groups. The built-in group "基本色" is always the first of `groups`;
// only its checked state is saved.
class ColorPanel : public Base {
    Q_OBJECT
public:
    explicit ColorPanel(QObject* parent = nullptr);

    // User colour groups read from the file at most (the built-in group
    // comes on top), and memory colours kept.
    static constexpr int kMaxUserGroups = 1000;
    static constexpr int kMaxHistoryColors = 10;

    QJsonObject serialize() override;
    void deserialize(const QJsonObject& obj) override;

    // A new user group with the panel as parent, appended to `groups`;
    // emits changed() and saves.
    ColorGroup* addColorGroup(const QString& name);

    // The 20 colours of the built-in group, in order.
    static QList<QColor> builtinColors();

    bool showHsvSlider = true;
    bool showHistoryColor = false;
    QColor color1;
    QColor color2;
    ColorGroup* historyGroup = nullptr;  // owned (child object), named "记忆色"
    bool buildinGroupChecked = false;
    QList<ColorGroup*> groups;  // owned (child objects); [0] is the built-in group

Q_SIGNALS:
    void changed();
};

}  // namespace setting
