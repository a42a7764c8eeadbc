/*
 * Declares the symmetry-guide program: two attribute streams, an MVP matrix, three parallel arrays
 * of eight floats describing the guide lines, their count, a centre point and a side length. The
 * setters return the program for chaining.
 */
#pragma once

#include "engine/render/programs/program.h"

class QMatrix4x4;

// Draws the lines of the symmetry guide over the widget.
class MirrorProgram : public Program {
public:
    MirrorProgram();

    void release() override;
    void resolveLocations() override;
    void setShaderPaths() override;

    MirrorProgram* setInPosition(const float* data, int count);  // 3 a vertex, buffer 0
    MirrorProgram* setInTexcoord(const float* data, int count);  // 2 a vertex, buffer 1
    MirrorProgram* setMvpMatrix(const QMatrix4x4& matrix);
    MirrorProgram* setLineB(const float* values);     // 8 floats
    MirrorProgram* setLineK(const float* values);     // 8 floats
    MirrorProgram* setRotAngle(const float* values);  // 8 floats
    MirrorProgram* setLineCount(int value);
    MirrorProgram* setCenterPt(float x, float y);
    MirrorProgram* setMaxSideLen(float value);

private:
    // Locations start at -1 and resolveLocations() overwrites them. A location stays -1 where the
    // shader lacks the name or linking failed.
    int inPositionLocation_ = -1;
    int inTexcoordLocation_ = -1;
    int mvpMatrixLocation_ = -1;
    int lineBLocation_ = -1;
    int lineKLocation_ = -1;
    int rotAngleLocation_ = -1;
    int lineCountLocation_ = -1;
    int centerPtLocation_ = -1;
    int maxSideLenLocation_ = -1;
};
