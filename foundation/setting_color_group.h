#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include "foundation/setting_base.h"

namespace setting {

// One colour group (swatch list) of the colour panel. Its parent is the
// colour panel, so save() climbs to the panel and from there to the root.
class ColorGroup : public Base {
    Q_OBJECT
public:
    explicit ColorGroup(QObject* parent = nullptr);

    // Colours a user group holds at most; the colour panel adds no more.
    static constexpr int kMaxColors = 40;

    QJsonObject serialize() override;
    // Only from a non-empty object; colours are appended to those held, up
    // to `maxColors` in all.
    void deserialize(const QJsonObject& obj) override;

    QString id;            // new at every start, never saved
    bool builtin = false;  // the fixed "基本色" group; never saved
    QString name;
    bool isChecked = false;
    QList<QColor> colors;
    int maxColors = kMaxColors;

Q_SIGNALS:
    // Emitted by the colour panel after it changed the colours or the name.
    void changed();
};

}  // namespace setting
