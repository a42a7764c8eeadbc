/*
 * Declares the dotline program's chained setters: positions at three floats a vertex in buffer 0,
 * one number a vertex in buffer 1, and uniforms for the matrix, two colours and a distance.
 */
#pragma once

#include "engine/render/programs/program.h"

class QMatrix4x4;

// Draws dashed two-colour lines.
class DotLineProgram : public Program {
public:
    DotLineProgram();

    void release() override;
    void resolveLocations() override;
    void setShaderPaths() override;

    DotLineProgram* setAPosition(const float* data, int count);  // 3 a vertex, buffer 0
    DotLineProgram* setANumber(const float* data, int count);    // 1 a vertex, buffer 1
    DotLineProgram* setMvpMatrix(const QMatrix4x4& matrix);
    DotLineProgram* setVColor(const float* rgba);
    DotLineProgram* setVColor2(const float* rgba);
    DotLineProgram* setVDist(float value);

private:
    int aPositionLocation_ = -1;
    int aNumberLocation_ = -1;
    int mvpMatrixLocation_ = -1;
    int vColorLocation_ = -1;
    int vColor2Location_ = -1;
    int vDistLocation_ = -1;
};
