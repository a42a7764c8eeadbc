#pragma once

#include "engine/render/programs/program.h"

class QMatrix4x4;

// The two passes of the solid leaf-pen fill: counting coverage, then resolving it.
class StencilProgram : public Program {
public:
    StencilProgram();

    void release() override;
    void resolveLocations() override;
    void setShaderPaths() override;

    StencilProgram* setInPosition(const float* data, int count);  // 3 a vertex, buffer 0
    StencilProgram* setInTexcoord(const float* data, int count);  // 2 a vertex, buffer 1
    StencilProgram* setMvpMatrix(const QMatrix4x4& matrix);
    StencilProgram* setTex(GLuint texture);  // unit 0
    StencilProgram* setMType(int value);
    StencilProgram* setCanvasSize(float x, float y);
    StencilProgram* setMirror(bool value);

private:
    int inPositionLocation_ = -1;
    int inTexcoordLocation_ = -1;
    int mvpMatrixLocation_ = -1;
    int texLocation_ = -1;
    int mTypeLocation_ = -1;
    int canvasSizeLocation_ = -1;
    int mirrorLocation_ = -1;
};
