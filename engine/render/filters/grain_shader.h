#pragma once

#include "engine/render/programs/program.h"

class QMatrix4x4;

// Film grain (filter type 3).
// Fragment shader "filters/grain.fsh" over the shared "blit.vsh"; the source
// image is read from texture unit 0.
class GrainShader : public Program {
public:
    GrainShader();

    void release() override;
    void resolveLocations() override;
    void setShaderPaths() override;

    GrainShader* setInPosition(const float* data, int count);  // 3 a vertex, buffer 0
    GrainShader* setInTexcoord(const float* data, int count);  // 2 a vertex, buffer 1
    GrainShader* setMvpMatrix(const QMatrix4x4& matrix);
    GrainShader* setSrcTex(GLuint texture);  // unit 0
    GrainShader* setStren(float value);

private:
    int inPositionLocation_ = -1;
    int inTexcoordLocation_ = -1;
    int mvpMatrixLocation_ = -1;
    int srcTexLocation_ = -1;
    int strenLocation_ = -1;
};
