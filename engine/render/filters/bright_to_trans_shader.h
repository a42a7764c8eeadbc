#pragma once

#include "engine/render/programs/program.h"

class QMatrix4x4;

// Brightness to transparency (filter type 8).
// Fragment shader "filters/britotrans.fsh" over the shared "blit.vsh"; the source
// image is read from texture unit 0.
class BrightToTransShader : public Program {
public:
    BrightToTransShader();

    void release() override;
    void resolveLocations() override;
    void setShaderPaths() override;

    BrightToTransShader* setInPosition(const float* data, int count);  // 3 a vertex, buffer 0
    BrightToTransShader* setInTexcoord(const float* data, int count);  // 2 a vertex, buffer 1
    BrightToTransShader* setMvpMatrix(const QMatrix4x4& matrix);
    BrightToTransShader* setSrcTex(GLuint texture);  // unit 0

private:
    int inPositionLocation_ = -1;
    int inTexcoordLocation_ = -1;
    int mvpMatrixLocation_ = -1;
    int srcTexLocation_ = -1;
};
