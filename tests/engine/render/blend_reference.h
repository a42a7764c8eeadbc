#pragma once

#include <QtGlobal>

// CPU reference of the blend programs' fragment shaders: the same formulas
// in the same order, in single precision, so that a GPU result can be
// checked pixel by pixel (within 1 per 8-bit channel). What the programs'
// inputs mean is written down in shader_semantics.md beside this file.
namespace blendref {

struct Vec3 {
    float r = 0, g = 0, b = 0;
};

// Premultiplied colour, each channel 0 to 1.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

Rgba fromBytes(const uchar* rgba);
// Rounds to the nearest 8-bit value, as the GPU stores a float.
void toBytes(const Rgba& c, uchar* rgba);

// B(Cb, Cs) of a layer blend mode on straight colours; modes outside 0 to
// 10 are normal.
Vec3 blendColor(int mode, const Vec3& cb, const Vec3& cs);

// Source s over backdrop b by blend mode; with dstLockAlpha s is clipped to
// b's coverage and the alpha stays b's.
Rgba blendOver(int mode, const Rgba& s, const Rgba& b, bool dstLockAlpha);

// The stroke in progress as the composition sees it.
struct Stroke {
    Rgba buffer;  // the stroke buffer's texel
    Rgba edge;    // the anti-alias (leaf edge) buffer's texel
    bool useAaTex = false;
    Rgba color;  // premultiplied brush colour
    float brushOpacity = 1;
    bool shapeColor = false;
    bool useShape = false;
    bool isHollow = false;
    bool eraser = false;
    bool srcLockAlpha = false;
};

Rgba strokeColor(const Stroke& stroke);
Rgba layerWithStroke(const Rgba& layer, const Stroke& stroke);

// One fragment of a BlendProgram of `mode`.
Rgba blendProgram(int mode, int mergeType, const Rgba& layer, const Rgba& backdrop,
                  float srcLayerOpacity, float dstLayerOpacity, bool dstLockAlpha,
                  const Stroke& stroke);

}  // namespace blendref
