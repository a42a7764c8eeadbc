#pragma once

#include "engine/render/programs/program.h"

class QMatrix4x4;

// Colour inversion (filter type 6).
// Fragment shader "filters/opposition.fsh" over the shared "blit.vsh"; the source
// image is read from texture unit 0.
class OppositionShader : public Program {
public:
    OppositionShader();

    void release() override;
    void resolveLocations() override;
    void setShaderPaths() override;

    OppositionShader* setInPosition(const float* data, int count);  // 3 a vertex, buffer 0
    OppositionShader* setInTexcoord(const float* data, int count);  // 2 a vertex, buffer 1
    OppositionShader* setMvpMatrix(const QMatrix4x4& matrix);
    OppositionShader* setSrcTex(GLuint texture);  // unit 0

private:
    int inPositionLocation_ = -1;
    int inTexcoordLocation_ = -1;
    int mvpMatrixLocation_ = -1;
    int srcTexLocation_ = -1;
};
