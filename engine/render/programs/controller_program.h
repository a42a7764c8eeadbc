#pragma once

#include "engine/render/programs/program.h"

class QMatrix4x4;

// Draws on-canvas handles, each vertex choosing its handle image and index.
class ControllerProgram : public Program {
public:
    ControllerProgram();

    void release() override;
    void resolveLocations() override;
    void setShaderPaths() override;

    ControllerProgram* setInPosition(const float* data, int count);  // 3 a vertex, buffer 0
    ControllerProgram* setInTexcoord(const float* data, int count);  // 2 a vertex, buffer 1
    ControllerProgram* setATexType(const float* data, int count);    // 1 a vertex, buffer 2
    ControllerProgram* setAPtIndex(const float* data, int count);    // 1 a vertex, buffer 3
    ControllerProgram* setMvpMatrix(const QMatrix4x4& matrix);
    ControllerProgram* setScaTex(GLuint texture);     // unit 0
    ControllerProgram* setVscaTex(GLuint texture);    // unit 1
    ControllerProgram* setHscaTex(GLuint texture);    // unit 2
    ControllerProgram* setRotTex(GLuint texture);     // unit 3
    ControllerProgram* setCommonTex(GLuint texture);  // unit 4
    ControllerProgram* setPressIndex(int value);

private:
    int inPositionLocation_ = -1;
    int inTexcoordLocation_ = -1;
    int aTexTypeLocation_ = -1;
    int aPtIndexLocation_ = -1;
    int mvpMatrixLocation_ = -1;
    int scaTexLocation_ = -1;
    int vscaTexLocation_ = -1;
    int hscaTexLocation_ = -1;
    int rotTexLocation_ = -1;
    int commonTexLocation_ = -1;
    int pressIndexLocation_ = -1;
};
