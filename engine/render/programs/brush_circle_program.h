#pragma once

#include "engine/render/programs/program.h"

class QMatrix4x4;

// Draws the circular brush outline at the pointer, contrasting with the picture.
class BrushCircleProgram : public Program {
public:
    BrushCircleProgram();

    void release() override;
    void resolveLocations() override;
    void setShaderPaths() override;

    BrushCircleProgram* setInPosition(const float* data, int count);     // 3 a vertex, buffer 0
    BrushCircleProgram* setInTexcoord(const float* data, int count);     // 2 a vertex, buffer 1
    BrushCircleProgram* setBrushTexCoord(const float* data, int count);  // 2 a vertex, buffer 2
    BrushCircleProgram* setMvpMatrix(const QMatrix4x4& matrix);
    BrushCircleProgram* setRoundness(float value);
    BrushCircleProgram* setBrushWidth(float value);
    BrushCircleProgram* setBrushTex(GLuint texture);  // unit 0

private:
    int inPositionLocation_ = -1;
    int inTexcoordLocation_ = -1;
    int brushTexCoordLocation_ = -1;
    int mvpMatrixLocation_ = -1;
    int roundnessLocation_ = -1;
    int brushWidthLocation_ = -1;
    int brushTexLocation_ = -1;
};
