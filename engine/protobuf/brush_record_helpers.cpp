/*
 * Helpers over Brush records. Two tests tell whether the texture or shape image of a brush names a
 * user's own file rather than a built-in one, and both share one prefix check in the unnamed
 * namespace. A factory turns a built-in settings entry into a newly allocated Brush.
 */
#include "engine/protobuf/brush_record_helpers.h"

namespace {

// An empty name means the brush has no image, so it does not count as custom. The test is a plain
// start-of-string match, so "ps12" and "pattern" are judged the same way as any name that begins
// with "ps" or "pt", and none of them count as custom.
bool isCustomImageName(const std::string& name) {
    if (name.empty()) {
        return false;
    }
    // The prefixes are ASCII, so testing the UTF-8 bytes is the same as
    // testing the decoded text.
    for (const char* prefix : {"textures", "ps", "pt"}) {
        // std::string::compare limits the compared length to what the name has, so a short name
        // such as "p" simply fails to match "ps" and is never read past its end.
        if (name.compare(0, std::char_traits<char>::length(prefix), prefix) == 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool isCustomTexture(const Brush& brush) {
    return isCustomImageName(brush.texpath());
}

bool isCustomMaskTexture(const Brush& brush) {
    return isCustomImageName(brush.masktexpath());
}

// Allocated with new and not kept anywhere here, so the caller owns the result. Texts are
// converted from QString to UTF-8 std::string.
Brush* brushFromInfo(const BuiltinBrushEntry& entry) {
    Brush* brush = new Brush();
    brush->set_id(entry.id.toStdString());
    brush->set_pkgid(entry.pkgId.toStdString());
    brush->set_name(entry.name.toStdString());
    brush->set_iconpath(entry.iconPath.toStdString());
    brush->set_isvisible(entry.isVisible);
    brush->set_texpath(entry.texPath.toStdString());
    brush->set_masktexpath(entry.maskTexPath.toStdString());
    brush->set_width(entry.width);
    brush->set_smallwidth(entry.smallWidth);
    brush->set_dynamicwidth(entry.dynamicWidth);
    brush->set_minwidth(entry.minWidth);
    brush->set_maxwidth(entry.maxWidth);
    brush->set_alpha(entry.alpha);
    brush->set_smallalpha(entry.smallAlpha);
    brush->set_dynamicalpha(entry.dynamicAlpha);
    brush->set_color(entry.color);
    brush->set_spacing(entry.spacing);
    brush->set_dynamicspa(entry.dynamicSpa);
    brush->set_rotflowfinger(entry.rotFlowFinger);
    brush->set_rotation(entry.rotation);
    brush->set_dynamicrot(entry.dynamicRot);
    brush->set_roundness(entry.roundness);
    brush->set_hardness(entry.hardness);
    brush->set_texscale(entry.texScale);
    brush->set_brushflow(entry.brushFlow);
    brush->set_smallbrushflow(entry.smallBrushFlow);
    brush->set_dynamicbrushflow(entry.dynamicBrushFlow);
    brush->set_usetex(entry.useTex);
    brush->set_reversetex(entry.reverseTex);
    brush->set_usetexoffset(entry.useTexOffset);
    brush->set_useshape(entry.useShape);
    brush->set_reverseshape(entry.reverseShape);
    brush->set_contrast(entry.contrast);
    brush->set_eraser(entry.eraser);
    brush->set_depth(entry.depth);
    brush->set_supportpressure(entry.supportPressure);
    brush->set_ver(entry.ver);
    brush->set_shapecolor(entry.shapeColor);
    brush->set_pixelpen(entry.pixelPen);
    brush->set_buildin(entry.buildIn);
    brush->set_square(entry.square);
    // rgbToAlpha is a message field with a value member; mutable_rgbtoalpha() creates that
    // message, which is why it is present even when the value is false.
    brush->mutable_rgbtoalpha()->set_value(entry.rgbToAlpha);
    brush->set_speedpress(entry.speedPress);
    brush->set_hollowval(entry.hollowVal);
    brush->set_previewimg(entry.previewImg.toStdString());
    brush->set_transmit(entry.transmit);
    brush->set_pressreverse(entry.pressReverse);
    brush->set_pressusepercent(entry.pressUsePercent);
    brush->set_smallwidthpercent(entry.smallWidthPercent);
    brush->set_smallbrushflowpercent(entry.smallBrushFlowPercent);
    return brush;
}
