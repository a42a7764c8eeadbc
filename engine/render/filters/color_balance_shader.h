#pragma once

#include "engine/render/programs/program.h"

class QMatrix4x4;

// Colour balance (filter type 12).
// Fragment shader "filters/colorbalance.fsh" over the shared "blit.vsh"; the source
// image is read from texture unit 0.
class ColorBalanceShader : public Program {
public:
    ColorBalanceShader();

    void release() override;
    void resolveLocations() override;
    void setShaderPaths() override;

    void setInPosition(const float* data, int count);  // 3 a vertex, buffer 0
    void setInTexcoord(const float* data, int count);  // 2 a vertex, buffer 1
    void setMvpMatrix(const QMatrix4x4& matrix);
    void setSrcTex(GLuint texture);  // unit 0
    void setShadowsShift(float x, float y, float z);
    void setMidtonesShift(float x, float y, float z);
    void setHighlightsShift(float x, float y, float z);
    void setPreserveLuminosity(bool value);

private:
    int inPositionLocation_ = -1;
    int inTexcoordLocation_ = -1;
    int mvpMatrixLocation_ = -1;
    int srcTexLocation_ = -1;
    int shadowsShiftLocation_ = -1;
    int midtonesShiftLocation_ = -1;
    int highlightsShiftLocation_ = -1;
    int preserveLuminosityLocation_ = -1;
};
