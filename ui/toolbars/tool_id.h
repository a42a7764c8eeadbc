#pragma once

// Tool identifiers. 0, 11 and 12 have neither a button nor an option bar;
// they exist only for the engine calls of Tools::applyToEngine. -1 means no
// tool (before the first switch).
namespace Tool {

using ToolId = int;

enum : ToolId {
    None = -1,
    Hand = 0,
    Selection = 1,
    Brush = 2,
    Bucket = 3,
    LeafPen = 4,
    Eyedropper = 5,
    Eraser = 6,
    Shape = 7,
    Text = 8,
    RotateCanvas = 9,
    Magnifier = 10,
    FreeTransform = 13,
    ImportImage = 14,
};

}  // namespace Tool
