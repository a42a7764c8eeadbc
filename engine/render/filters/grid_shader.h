#pragma once

#include "engine/render/programs/program.h"

class QMatrix4x4;

// Grid and line art (filter type 2).
// Fragment shader "filters/grid.fsh" over the shared "blit.vsh"; the source
// image is read from texture unit 0.
class GridShader : public Program {
public:
    GridShader();

    void release() override;
    void resolveLocations() override;
    void setShaderPaths() override;

    GridShader* setInPosition(const float* data, int count);  // 3 a vertex, buffer 0
    GridShader* setInTexcoord(const float* data, int count);  // 2 a vertex, buffer 1
    GridShader* setMvpMatrix(const QMatrix4x4& matrix);
    GridShader* setSrcTex(GLuint texture);  // unit 0
    GridShader* setTexSize(float x, float y);
    GridShader* setGetLine(bool value);
    GridShader* setEdgeW(float value);
    GridShader* setGridDist(float value);
    GridShader* setColorGrid(bool value);

private:
    int inPositionLocation_ = -1;
    int inTexcoordLocation_ = -1;
    int mvpMatrixLocation_ = -1;
    int srcTexLocation_ = -1;
    int texSizeLocation_ = -1;
    int getLineLocation_ = -1;
    int edgeWLocation_ = -1;
    int gridDistLocation_ = -1;
    int colorGridLocation_ = -1;
};
