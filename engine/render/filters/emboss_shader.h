#pragma once

#include "engine/render/programs/program.h"

class QMatrix4x4;

// Emboss (filter type 11).
// Fragment shader "filters/emboss.fsh" over the shared "blit.vsh"; the source
// image is read from texture unit 0.
class EmbossShader : public Program {
public:
    EmbossShader();

    void release() override;
    void resolveLocations() override;
    void setShaderPaths() override;

    EmbossShader* setInPosition(const float* data, int count);  // 3 a vertex, buffer 0
    EmbossShader* setInTexcoord(const float* data, int count);  // 2 a vertex, buffer 1
    EmbossShader* setMvpMatrix(const QMatrix4x4& matrix);
    EmbossShader* setSrcTex(GLuint texture);                 // unit 0
    EmbossShader* setUfilt(const float* values, int count);  // 3 x 3 kernel, nine values
    EmbossShader* setTexsize(float x, float y);

private:
    int inPositionLocation_ = -1;
    int inTexcoordLocation_ = -1;
    int mvpMatrixLocation_ = -1;
    int srcTexLocation_ = -1;
    int ufiltLocation_ = -1;
    int texsizeLocation_ = -1;
};
