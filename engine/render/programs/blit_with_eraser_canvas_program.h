/*
 * Declares the program that draws a layer with an eraser stroke taken out of it. It has the same
 * texture units as the stroke-over-layer program, but no color, lock-alpha, shape or hollow
 * setters.
 */
#pragma once

#include "engine/render/programs/program.h"

class QMatrix4x4;

// Draws a layer with the eraser stroke in progress taken out of it.
class BlitWithEraserCanvasProgram : public Program {
public:
    // The constructor sets the shader paths, builds the program and resolves its locations.
    BlitWithEraserCanvasProgram();

    void release() override;
    void resolveLocations() override;
    void setShaderPaths() override;

    // Each setter returns the program, so calls can be chained.
    BlitWithEraserCanvasProgram* setInPosition(const float* data,
                                               int count);  // 3 a vertex, buffer 0
    BlitWithEraserCanvasProgram* setInTexcoord(const float* data,
                                               int count);  // 2 a vertex, buffer 1
    BlitWithEraserCanvasProgram* setMvpMatrix(const QMatrix4x4& matrix);
    // The units match BlitWithCanvasProgram's: 0 to 3 in the same order.
    BlitWithEraserCanvasProgram* setMTex(GLuint texture);         // unit 0
    BlitWithEraserCanvasProgram* setMask(GLuint texture);         // unit 1
    BlitWithEraserCanvasProgram* setAaTex(GLuint texture);        // unit 2
    BlitWithEraserCanvasProgram* setClipMaskImg(GLuint texture);  // unit 3
    BlitWithEraserCanvasProgram* setUseAaTex(bool value);
    BlitWithEraserCanvasProgram* setOpacity(float value);
    BlitWithEraserCanvasProgram* setBrushOpacity(float value);
    BlitWithEraserCanvasProgram* setIsColorMask(bool value);
    BlitWithEraserCanvasProgram* setMaskColor(const float* rgba);
    BlitWithEraserCanvasProgram* setUseClipMask(bool value);

private:
    // Each location is -1 until resolveLocations() runs, and stays -1 when the shader lacks that
    // input.
    int inPositionLocation_ = -1;
    int inTexcoordLocation_ = -1;
    int mvpMatrixLocation_ = -1;
    int mTexLocation_ = -1;
    int maskLocation_ = -1;
    int aaTexLocation_ = -1;
    int clipMaskImgLocation_ = -1;
    int useAaTexLocation_ = -1;
    int opacityLocation_ = -1;
    int brushOpacityLocation_ = -1;
    int isColorMaskLocation_ = -1;
    int maskColorLocation_ = -1;
    int useClipMaskLocation_ = -1;
};
