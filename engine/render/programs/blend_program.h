#pragma once

#include "engine/render/programs/program.h"

class QMatrix4x4;

// Composites layers, and a layer with its stroke, by layer blend mode.
class BlendProgram : public Program {
public:
    // With `fetch`, the variant drawn in place: the backdrop is the pixel
    // each fragment writes, read by framebuffer fetch (see
    // Program::framebufferFetch()) instead of from dstLayerTex.
    explicit BlendProgram(int mode, bool fetch = false);

    // The fragment file of a layer blend mode; modes outside 0 to 10 draw as normal.
    static QString fragmentFileForMode(int mode);
    int mode() const { return mode_; }
    bool fetchesFramebuffer() const { return fetch_; }

    void release() override;
    void resolveLocations() override;
    void setShaderPaths() override;

    BlendProgram* setInPosition(const float* data, int count);  // 3 a vertex, buffer 0
    BlendProgram* setInTexcoord(const float* data, int count);  // 2 a vertex, buffer 1
    BlendProgram* setMvpMatrix(const QMatrix4x4& matrix);
    BlendProgram* setAaTex(GLuint texture);        // unit 0
    BlendProgram* setCanvasTex(GLuint texture);    // unit 1
    BlendProgram* setSrcLayerTex(GLuint texture);  // unit 2
    BlendProgram* setDstLayerTex(GLuint texture);  // unit 3
    BlendProgram* setUseAaTex(bool value);
    BlendProgram* setColor(const float* rgba);
    BlendProgram* setBrushOpacity(float value);
    BlendProgram* setSrcLayerOpacity(float value);
    BlendProgram* setDstLayerOpacity(float value);
    BlendProgram* setMergeType(int value);
    BlendProgram* setShapeColor(bool value);
    BlendProgram* setSrcLockAlpha(bool value);
    BlendProgram* setDstLockAlpha(bool value);
    BlendProgram* setUseShape(bool value);
    BlendProgram* setIsHollow(bool value);
    BlendProgram* setEraser(bool value);

protected:
    QByteArray editFragmentSource(const QByteArray& body) const override;

private:
    int mode_ = 0;
    bool fetch_ = false;
    int inPositionLocation_ = -1;
    int inTexcoordLocation_ = -1;
    int mvpMatrixLocation_ = -1;
    int aaTexLocation_ = -1;
    int canvasTexLocation_ = -1;
    int srcLayerTexLocation_ = -1;
    int dstLayerTexLocation_ = -1;
    int useAaTexLocation_ = -1;
    int colorLocation_ = -1;
    int brushOpacityLocation_ = -1;
    int srcLayerOpacityLocation_ = -1;
    int dstLayerOpacityLocation_ = -1;
    int mergeTypeLocation_ = -1;
    int shapeColorLocation_ = -1;
    int srcLockAlphaLocation_ = -1;
    int dstLockAlphaLocation_ = -1;
    int useShapeLocation_ = -1;
    int isHollowLocation_ = -1;
    int eraserLocation_ = -1;
};
