#pragma once

#include "engine/render/programs/program.h"

class QMatrix4x4;

// Bright pass of the glow (filter type 4).
// Fragment shader "filters/luminance.fsh" over the shared "blit.vsh"; the source
// image is read from texture unit 0.
class LuminanceShader : public Program {
public:
    LuminanceShader();

    void release() override;
    void resolveLocations() override;
    void setShaderPaths() override;

    LuminanceShader* setInPosition(const float* data, int count);  // 3 a vertex, buffer 0
    LuminanceShader* setInTexcoord(const float* data, int count);  // 2 a vertex, buffer 1
    LuminanceShader* setMvpMatrix(const QMatrix4x4& matrix);
    LuminanceShader* setSrcTex(GLuint texture);  // unit 0
    LuminanceShader* setThresh(float value);

private:
    int inPositionLocation_ = -1;
    int inTexcoordLocation_ = -1;
    int mvpMatrixLocation_ = -1;
    int srcTexLocation_ = -1;
    int threshLocation_ = -1;
};
