/*
 * Converts between the JSON form of built-in brush settings and the engine's types. entryFromJson
 * fills a BuiltinBrushEntry from a settings object, and brushToJson writes a Brush protobuf back
 * under the same set of keys, so a brush written this way reads back into an entry.
 */
#include "engine/api/builtin_brush_settings.h"

#include <QJsonValue>

#include "engine/protobuf/BrushModel.pb.h"

namespace builtin_settings {

namespace {

// A missing or non-string value reads as an empty string. The helpers below likewise default to
// false, 0 and 0.0, so an entry cannot fail to parse and missing keys simply keep their defaults.
QString text(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toString();
}
bool flag(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toBool(false);
}
int integer(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toInt(0);
}
// JSON numbers are held as doubles, and narrowing to float keeps only float precision.
float number(const QJsonObject& o, const char* key) {
    return float(o.value(QLatin1String(key)).toDouble(0.0));
}

// Reads a protobuf string field as UTF-8 using its stored length.
QString utf8(const std::string& s) {
    return QString::fromUtf8(s.data(), int(s.size()));
}

}  // namespace

// Each field comes from its own key. Keys are case-sensitive: most are camelCase, but pixelpen and
// buildin are all lower case, matching what brushToJson writes.
BuiltinBrushEntry entryFromJson(const QJsonObject& o) {
    BuiltinBrushEntry e;
    e.id = text(o, "id");
    e.pkgId = text(o, "pkgId");
    e.name = text(o, "name");
    e.iconPath = text(o, "iconPath");
    e.texPath = text(o, "texPath");
    e.maskTexPath = text(o, "maskTexPath");
    e.previewImg = text(o, "previewImg");
    e.isVisible = flag(o, "isVisible");
    e.rotFlowFinger = flag(o, "rotFlowFinger");
    e.useTex = flag(o, "useTex");
    e.reverseTex = flag(o, "reverseTex");
    e.useTexOffset = flag(o, "useTexOffset");
    e.useShape = flag(o, "useShape");
    e.reverseShape = flag(o, "reverseShape");
    e.eraser = flag(o, "eraser");
    e.supportPressure = flag(o, "supportPressure");
    e.shapeColor = flag(o, "shapeColor");
    e.pixelPen = flag(o, "pixelpen");
    e.buildIn = flag(o, "buildin");
    e.square = flag(o, "square");
    e.rgbToAlpha = flag(o, "rgbToAlpha");
    e.speedPress = flag(o, "speedPress");
    e.transmit = flag(o, "transmit");
    e.pressReverse = flag(o, "pressReverse");
    e.pressUsePercent = flag(o, "pressUsePercent");
    // Integer fields go through toInt with 0 as the default.
    e.color = integer(o, "color");
    e.contrast = integer(o, "contrast");
    e.depth = integer(o, "depth");
    e.ver = integer(o, "ver");
    // Widths, alphas, flows and the other fractional settings are read as doubles and narrowed to
    // float.
    e.width = number(o, "width");
    e.smallWidth = number(o, "smallWidth");
    e.dynamicWidth = number(o, "dynamicWidth");
    e.minWidth = number(o, "minWidth");
    e.maxWidth = number(o, "maxWidth");
    e.alpha = number(o, "alpha");
    e.smallAlpha = number(o, "smallAlpha");
    e.dynamicAlpha = number(o, "dynamicAlpha");
    e.spacing = number(o, "spacing");
    e.dynamicSpa = number(o, "dynamicSpa");
    e.rotation = number(o, "rotation");
    e.dynamicRot = number(o, "dynamicRot");
    e.roundness = number(o, "roundness");
    e.hardness = number(o, "hardness");
    e.texScale = number(o, "texScale");
    e.brushFlow = number(o, "brushFlow");
    e.smallBrushFlow = number(o, "smallBrushFlow");
    e.dynamicBrushFlow = number(o, "dynamicBrushFlow");
    e.hollowVal = number(o, "hollowVal");
    e.smallWidthPercent = number(o, "smallWidthPercent");
    e.smallBrushFlowPercent = number(o, "smallBrushFlowPercent");
    return e;
}

// Writes exactly the keys entryFromJson reads, with the same spellings.
QJsonObject brushToJson(const Brush& b) {
    QJsonObject o;
    o.insert(QStringLiteral("id"), utf8(b.id()));
    o.insert(QStringLiteral("pkgId"), utf8(b.pkgid()));
    o.insert(QStringLiteral("name"), utf8(b.name()));
    o.insert(QStringLiteral("iconPath"), utf8(b.iconpath()));
    o.insert(QStringLiteral("texPath"), utf8(b.texpath()));
    o.insert(QStringLiteral("maskTexPath"), utf8(b.masktexpath()));
    o.insert(QStringLiteral("previewImg"), utf8(b.previewimg()));
    o.insert(QStringLiteral("isVisible"), b.isvisible());
    o.insert(QStringLiteral("rotFlowFinger"), b.rotflowfinger());
    o.insert(QStringLiteral("useTex"), b.usetex());
    o.insert(QStringLiteral("reverseTex"), b.reversetex());
    o.insert(QStringLiteral("useTexOffset"), b.usetexoffset());
    o.insert(QStringLiteral("useShape"), b.useshape());
    o.insert(QStringLiteral("reverseShape"), b.reverseshape());
    o.insert(QStringLiteral("eraser"), b.eraser());
    o.insert(QStringLiteral("supportPressure"), b.supportpressure());
    o.insert(QStringLiteral("shapeColor"), b.shapecolor());
    o.insert(QStringLiteral("pixelpen"), b.pixelpen());
    o.insert(QStringLiteral("buildin"), b.buildin());
    o.insert(QStringLiteral("square"), b.square());
    // rgbToAlpha is a wrapped value that may be unset; an unset one is written as false.
    o.insert(QStringLiteral("rgbToAlpha"), b.has_rgbtoalpha() && b.rgbtoalpha().value());
    o.insert(QStringLiteral("speedPress"), b.speedpress());
    o.insert(QStringLiteral("transmit"), b.transmit());
    o.insert(QStringLiteral("pressReverse"), b.pressreverse());
    o.insert(QStringLiteral("pressUsePercent"), b.pressusepercent());
    // color, contrast, depth and ver are written as JSON numbers.
    o.insert(QStringLiteral("color"), b.color());
    o.insert(QStringLiteral("contrast"), b.contrast());
    o.insert(QStringLiteral("depth"), b.depth());
    o.insert(QStringLiteral("ver"), b.ver());
    // Float fields are widened to double, the type QJsonValue stores; the widening itself loses
    // nothing.
    o.insert(QStringLiteral("width"), double(b.width()));
    o.insert(QStringLiteral("smallWidth"), double(b.smallwidth()));
    o.insert(QStringLiteral("dynamicWidth"), double(b.dynamicwidth()));
    o.insert(QStringLiteral("minWidth"), double(b.minwidth()));
    o.insert(QStringLiteral("maxWidth"), double(b.maxwidth()));
    o.insert(QStringLiteral("alpha"), double(b.alpha()));
    o.insert(QStringLiteral("smallAlpha"), double(b.smallalpha()));
    o.insert(QStringLiteral("dynamicAlpha"), double(b.dynamicalpha()));
    o.insert(QStringLiteral("spacing"), double(b.spacing()));
    o.insert(QStringLiteral("dynamicSpa"), double(b.dynamicspa()));
    o.insert(QStringLiteral("rotation"), double(b.rotation()));
    o.insert(QStringLiteral("dynamicRot"), double(b.dynamicrot()));
    o.insert(QStringLiteral("roundness"), double(b.roundness()));
    o.insert(QStringLiteral("hardness"), double(b.hardness()));
    o.insert(QStringLiteral("texScale"), double(b.texscale()));
    o.insert(QStringLiteral("brushFlow"), double(b.brushflow()));
    o.insert(QStringLiteral("smallBrushFlow"), double(b.smallbrushflow()));
    o.insert(QStringLiteral("dynamicBrushFlow"), double(b.dynamicbrushflow()));
    o.insert(QStringLiteral("hollowVal"), double(b.hollowval()));
    o.insert(QStringLiteral("smallWidthPercent"), double(b.smallwidthpercent()));
    o.insert(QStringLiteral("smallBrushFlowPercent"), double(b.smallbrushflowpercent()));
    return o;
}

}  // namespace builtin_settings
