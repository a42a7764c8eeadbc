#pragma once

#include "engine/render/programs/program.h"

class QMatrix4x4;

// Dispersion (filter type 9).
// Fragment shader "filters/dispersion.fsh" over the shared "blit.vsh"; the source
// image is read from texture unit 0.
class DispersionShader : public Program {
public:
    DispersionShader();

    void release() override;
    void resolveLocations() override;
    void setShaderPaths() override;

    DispersionShader* setInPosition(const float* data, int count);  // 3 a vertex, buffer 0
    DispersionShader* setInTexcoord(const float* data, int count);  // 2 a vertex, buffer 1
    DispersionShader* setMvpMatrix(const QMatrix4x4& matrix);
    DispersionShader* setSrcTex(GLuint texture);  // unit 0
    DispersionShader* setStren(float value);
    DispersionShader* setCenterPos(float x, float y);
    DispersionShader* setSize(float x, float y);

private:
    int inPositionLocation_ = -1;
    int inTexcoordLocation_ = -1;
    int mvpMatrixLocation_ = -1;
    int srcTexLocation_ = -1;
    int strenLocation_ = -1;
    int centerPosLocation_ = -1;
    int sizeLocation_ = -1;
};
