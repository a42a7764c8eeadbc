#pragma once

#include "engine/render/programs/program.h"

class QMatrix4x4;

// Sharpen (filter type 7).
// Fragment shader "filters/sharpen.fsh" over the shared "blit.vsh"; the source
// image is read from texture unit 0.
class SharpenShader : public Program {
public:
    SharpenShader();

    void release() override;
    void resolveLocations() override;
    void setShaderPaths() override;

    SharpenShader* setInPosition(const float* data, int count);  // 3 a vertex, buffer 0
    SharpenShader* setInTexcoord(const float* data, int count);  // 2 a vertex, buffer 1
    SharpenShader* setMvpMatrix(const QMatrix4x4& matrix);
    SharpenShader* setSrcTex(GLuint texture);  // unit 0
    SharpenShader* setSharpStren(float value);

private:
    int inPositionLocation_ = -1;
    int inTexcoordLocation_ = -1;
    int mvpMatrixLocation_ = -1;
    int srcTexLocation_ = -1;
    int sharpStrenLocation_ = -1;
};
