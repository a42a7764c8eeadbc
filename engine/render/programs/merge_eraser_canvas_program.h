/*
 * Declares the program that merges a finished eraser stroke into its layer. It takes two vertex
 * attribute streams, an MVP matrix, three textures on units 0 to 2, a boolean uniform named for
 * the third texture, and the brush opacity. Each setter returns the program so that calls can be
 * chained.
 */
#pragma once

#include "engine/render/programs/program.h"

class QMatrix4x4;

// Merges a finished eraser stroke into its layer.
class MergeEraserCanvasProgram : public Program {
public:
    MergeEraserCanvasProgram();

    void release() override;
    void resolveLocations() override;
    void setShaderPaths() override;

    MergeEraserCanvasProgram* setInPosition(const float* data, int count);  // 3 a vertex, buffer 0
    MergeEraserCanvasProgram* setInTexcoord(const float* data, int count);  // 2 a vertex, buffer 1
    MergeEraserCanvasProgram* setMvpMatrix(const QMatrix4x4& matrix);
    MergeEraserCanvasProgram* setMTex(GLuint texture);   // unit 0
    MergeEraserCanvasProgram* setMask(GLuint texture);   // unit 1
    MergeEraserCanvasProgram* setAaTex(GLuint texture);  // unit 2
    MergeEraserCanvasProgram* setUseAaTex(bool value);
    MergeEraserCanvasProgram* setBrushOpacity(float value);

private:
    // Each location stays -1 until resolveLocations() runs, and stays -1 when linking failed or
    // the shader lacks that name.
    int inPositionLocation_ = -1;
    int inTexcoordLocation_ = -1;
    int mvpMatrixLocation_ = -1;
    int mTexLocation_ = -1;
    int maskLocation_ = -1;
    int aaTexLocation_ = -1;
    int useAaTexLocation_ = -1;
    int brushOpacityLocation_ = -1;
};
