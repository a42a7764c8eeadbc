/*
 * Reads and writes one colour group as its name, its checked state and a list of hex colours; id
 * and builtin stay out of the JSON.
 */
#include "foundation/setting_color_group.h"

#include <QJsonArray>
#include <algorithm>

#include "foundation/color_utils.h"
#include "foundation/text_utils.h"

namespace setting {

// The id is made here, so each start gives a group a new one.
ColorGroup::ColorGroup(QObject* parent) : Base(parent), id(newUuid()) {}

QJsonObject ColorGroup::serialize() {
    QJsonArray array;
    for (const QColor& color : colors) {
        array.append(colorToHex(color));
    }
    QJsonObject obj;
    obj.insert(QStringLiteral("name"), name);
    obj.insert(QStringLiteral("isChecked"), isChecked);
    obj.insert(QStringLiteral("colors"), array);
    return obj;
}

void ColorGroup::deserialize(const QJsonObject& obj) {
    if (obj.isEmpty()) {
        return;
    }
    name = obj.value(QStringLiteral("name")).toString();
    isChecked = obj.value(QStringLiteral("isChecked")).toBool(false);
    const QJsonArray array = obj.value(QStringLiteral("colors")).toArray();
    // The bound counts colours already held: with maxColors 10, four held and twelve in the file,
    // room is 6, so six are appended and six are logged as dropped.
    const int room = std::max(maxColors - colors.size(), 0);
    const int taken = std::min(array.size(), room);
    for (int i = 0; i < taken; ++i) {
        // A non-text element reads as empty text, which gives opaque white.
        colors.append(colorFromHex(array.at(i).toString()));
    }
    logDropped("a colour group", array.size() - taken, maxColors);
}

}  // namespace setting
