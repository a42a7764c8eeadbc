#pragma once

#include "engine/render/programs/program.h"

class QMatrix4x4;

// Hue, saturation, brightness and contrast (filter type 0).
// Fragment shader "filters/colorelements.fsh" over the shared "blit.vsh"; the source
// image is read from texture unit 0.
class ColorElementsShader : public Program {
public:
    ColorElementsShader();

    void release() override;
    void resolveLocations() override;
    void setShaderPaths() override;

    ColorElementsShader* setInPosition(const float* data, int count);  // 3 a vertex, buffer 0
    ColorElementsShader* setInTexcoord(const float* data, int count);  // 2 a vertex, buffer 1
    ColorElementsShader* setMvpMatrix(const QMatrix4x4& matrix);
    ColorElementsShader* setSrcTex(GLuint texture);  // unit 0
    ColorElementsShader* setBrightness(float value);
    ColorElementsShader* setContrast(float value);
    ColorElementsShader* setSaturation(float value);
    ColorElementsShader* setHue(float value);

private:
    int inPositionLocation_ = -1;
    int inTexcoordLocation_ = -1;
    int mvpMatrixLocation_ = -1;
    int srcTexLocation_ = -1;
    int brightnessLocation_ = -1;
    int contrastLocation_ = -1;
    int saturationLocation_ = -1;
    int hueLocation_ = -1;
};
