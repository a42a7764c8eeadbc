#pragma once

#include "engine/render/programs/program.h"

class QMatrix4x4;

// Draws a layer through the mask of another layer.
class SelectionProgram : public Program {
public:
    SelectionProgram();

    void release() override;
    void resolveLocations() override;
    void setShaderPaths() override;

    SelectionProgram* setInPosition(const float* data, int count);  // 3 a vertex, buffer 0
    SelectionProgram* setInTexcoord(const float* data, int count);  // 2 a vertex, buffer 1
    SelectionProgram* setMvpMatrix(const QMatrix4x4& matrix);
    SelectionProgram* setTex(GLuint texture);      // unit 0
    SelectionProgram* setTexMask(GLuint texture);  // unit 1
    SelectionProgram* setIsSel(bool value);

private:
    int inPositionLocation_ = -1;
    int inTexcoordLocation_ = -1;
    int mvpMatrixLocation_ = -1;
    int texLocation_ = -1;
    int texMaskLocation_ = -1;
    int isSelLocation_ = -1;
};
