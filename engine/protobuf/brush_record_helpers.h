#pragma once

#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/builtin_brush_entry.h"

// True when the brush names a texture image of the user's own: `texPath` is
// not empty and starts with none of the built-in prefixes "textures", "ps" and
// "pt" (case-sensitive). A team room refuses strokes of such brushes, and a
// finished stroke takes the image into the draft.
bool isCustomTexture(const Brush& brush);
// The same test on `maskTexPath`, the shape image.
bool isCustomMaskTexture(const Brush& brush);

// A new Brush, owned by the caller, with every field copied from a built-in
// settings entry (texts as UTF-8). `rgbToAlpha` is always present afterwards,
// also when it holds false; `mpSend` stays false.
Brush* brushFromInfo(const BuiltinBrushEntry& entry);
