/*
 * Declares the program that draws a layer with the stroke in progress over it. Its four textures
 * sit on fixed units 0 to 3, and its flags, opacities and colors each have their own setter. Each
 * setter returns the program, so calls can be chained.
 */
#pragma once

#include "engine/render/programs/program.h"

class QMatrix4x4;

// Draws a layer with the stroke in progress over it.
class BlitWithCanvasProgram : public Program {
public:
    // Sets the shader files, builds the program and resolves its locations in the constructor, so
    // it is ready to use once construction returns.
    BlitWithCanvasProgram();

    void release() override;
    void resolveLocations() override;
    void setShaderPaths() override;

    // Count goes unchanged to setVertexAttribute on buffer 0.
    BlitWithCanvasProgram* setInPosition(const float* data, int count);  // 3 a vertex, buffer 0
    BlitWithCanvasProgram* setInTexcoord(const float* data, int count);  // 2 a vertex, buffer 1
    BlitWithCanvasProgram* setMvpMatrix(const QMatrix4x4& matrix);
    // The units are fixed by the setters, so two textures can never share a unit here.
    BlitWithCanvasProgram* setMTex(GLuint texture);         // unit 0
    BlitWithCanvasProgram* setMask(GLuint texture);         // unit 1
    BlitWithCanvasProgram* setAaTex(GLuint texture);        // unit 2
    BlitWithCanvasProgram* setClipMaskImg(GLuint texture);  // unit 3
    BlitWithCanvasProgram* setUseAaTex(bool value);
    BlitWithCanvasProgram* setOpacity(float value);
    BlitWithCanvasProgram* setBrushOpacity(float value);
    BlitWithCanvasProgram* setColor(const float* rgba);
    BlitWithCanvasProgram* setIsColorMask(bool value);
    BlitWithCanvasProgram* setMaskColor(const float* rgba);
    BlitWithCanvasProgram* setIsLockAlpha(bool value);
    BlitWithCanvasProgram* setUseClipMask(bool value);
    BlitWithCanvasProgram* setShapeColor(bool value);
    BlitWithCanvasProgram* setUseShape(bool value);
    BlitWithCanvasProgram* setIsHollow(bool value);

private:
    // Each location is -1 until resolveLocations() fills it. It stays -1 when the shader lacks
    // that input.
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
    int colorLocation_ = -1;
    int isColorMaskLocation_ = -1;
    int maskColorLocation_ = -1;
    int isLockAlphaLocation_ = -1;
    int useClipMaskLocation_ = -1;
    int shapeColorLocation_ = -1;
    int useShapeLocation_ = -1;
    int isHollowLocation_ = -1;
};
