#pragma once

#include "engine/render/programs/program.h"

class QMatrix4x4;

// Draws the eyedropper loupe: a ring of the previous and the picked colour.
class PickColorProgram : public Program {
public:
    PickColorProgram();

    void release() override;
    void resolveLocations() override;
    void setShaderPaths() override;

    PickColorProgram* setInPosition(const float* data, int count);  // 3 a vertex, buffer 0
    PickColorProgram* setInTexcoord(const float* data, int count);  // 2 a vertex, buffer 1
    PickColorProgram* setMvpMatrix(const QMatrix4x4& matrix);
    PickColorProgram* setPickSize(float value);
    PickColorProgram* setCircW(float value);
    PickColorProgram* setOldColor(const float* rgba);
    PickColorProgram* setNewColor(const float* rgba);

private:
    int inPositionLocation_ = -1;
    int inTexcoordLocation_ = -1;
    int mvpMatrixLocation_ = -1;
    int pickSizeLocation_ = -1;
    int circWLocation_ = -1;
    int oldColorLocation_ = -1;
    int newColorLocation_ = -1;
};
