#pragma once

#include "engine/render/programs/program.h"

class QMatrix4x4;

// One direction of the two-pass Gaussian blur (filter type 1, and the blur of bloom).
// Fragment shader "filters/gaussian.fsh" over the shared "blit.vsh"; the source
// image is read from texture unit 0.
class GaussianShader : public Program {
public:
    GaussianShader();

    void release() override;
    void resolveLocations() override;
    void setShaderPaths() override;

    GaussianShader* setInPosition(const float* data, int count);  // 3 a vertex, buffer 0
    GaussianShader* setInTexcoord(const float* data, int count);  // 2 a vertex, buffer 1
    GaussianShader* setMvpMatrix(const QMatrix4x4& matrix);
    GaussianShader* setSrcTex(GLuint texture);  // unit 0
    GaussianShader* setIsHori(bool value);
    GaussianShader* setBlurStep(float value);
    GaussianShader* setBlurSize(int value);
    GaussianShader* setCalw(const float* values, int count);  // blur weights, centre first
    GaussianShader* setPremul(bool value);

private:
    int inPositionLocation_ = -1;
    int inTexcoordLocation_ = -1;
    int mvpMatrixLocation_ = -1;
    int srcTexLocation_ = -1;
    int isHoriLocation_ = -1;
    int blurStepLocation_ = -1;
    int blurSizeLocation_ = -1;
    int calwLocation_ = -1;
    int premulLocation_ = -1;
};
