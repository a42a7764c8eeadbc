#pragma once

#include <QJsonObject>

#include "engine/protobuf/builtin_brush_entry.h"

class Brush;

// The JSON form of a brush package's settings: the built-in packages ship in
// it, and the developer export writes the first package in it. An object with
// "id", "name", "version", "buildin", "folderName" and "brushesDefaultJson"
// (one object per brush, keyed by the Brush field names, except "pixelpen"
// and "buildin" in lower case). A missing key reads as 0, false or empty.
namespace builtin_settings {

BuiltinBrushEntry entryFromJson(const QJsonObject& object);
// Every key the reader knows, under its type; "rgbToAlpha" is false when the
// brush has none.
QJsonObject brushToJson(const Brush& brush);

}  // namespace builtin_settings
