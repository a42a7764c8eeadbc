/*
 * Declares the fill program's setters, each of which returns the program so calls chain; positions
 * go to buffer 0, three floats a vertex.
 */
#pragma once

#include "engine/render/programs/program.h"

class QMatrix4x4;

// Fills geometry with one premultiplied colour.
class ColorProgram : public Program {
public:
    ColorProgram();

    void release() override;
    void resolveLocations() override;
    void setShaderPaths() override;

    ColorProgram* setInPosition(const float* data, int count);  // 3 a vertex, buffer 0
    ColorProgram* setMvpMatrix(const QMatrix4x4& matrix);
    ColorProgram* setVColor(const float* rgba);

private:
    int inPositionLocation_ = -1;
    int mvpMatrixLocation_ = -1;
    int vColorLocation_ = -1;
};
