#pragma once

#include "engine/render/programs/program.h"

class QMatrix4x4;

// Draws the cross-hair brush cursor, contrasting with the picture.
class BrushCrossProgram : public Program {
public:
    BrushCrossProgram();

    void release() override;
    void resolveLocations() override;
    void setShaderPaths() override;

    BrushCrossProgram* setInPosition(const float* data, int count);     // 3 a vertex, buffer 0
    BrushCrossProgram* setInTexcoord(const float* data, int count);     // 2 a vertex, buffer 1
    BrushCrossProgram* setBrushTexCoord(const float* data, int count);  // 2 a vertex, buffer 2
    BrushCrossProgram* setMvpMatrix(const QMatrix4x4& matrix);
    BrushCrossProgram* setCrossSize(float value);
    BrushCrossProgram* setBrushTex(GLuint texture);  // unit 0

private:
    int inPositionLocation_ = -1;
    int inTexcoordLocation_ = -1;
    int brushTexCoordLocation_ = -1;
    int mvpMatrixLocation_ = -1;
    int crossSizeLocation_ = -1;
    int brushTexLocation_ = -1;
};
