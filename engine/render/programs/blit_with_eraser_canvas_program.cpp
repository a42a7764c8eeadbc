/*
 * Builds the program that draws a layer with the eraser stroke in progress taken out of it, from
 * blit.vsh and blitWithEraserCanvas.fsh. It takes the same textures on the same units as the
 * stroke-over-layer program. It drops that program's color, lock-alpha, shape and hollow inputs.
 * The constructor resolves locations once, and each setter writes one input and returns the
 * program for chaining.
 */
#include "engine/render/programs/blit_with_eraser_canvas_program.h"

#include <QMatrix4x4>

BlitWithEraserCanvasProgram::BlitWithEraserCanvasProgram() {
    // Buffer 0 holds positions and buffer 1 holds texture coordinates.
    createBuffers(2);
    setShaderPaths();
    build();
    resolveLocations();
}

void BlitWithEraserCanvasProgram::setShaderPaths() {
    // The vertex shader is blit.vsh, as for the other blit programs, so the vertex inputs and the
    // matrix are the same.
    setPaths(QStringLiteral("blit.vsh"), QStringLiteral("blitWithEraserCanvas.fsh"));
}

void BlitWithEraserCanvasProgram::resolveLocations() {
    // Only these thirteen names are looked up, so the eraser draw has no color, lock-alpha, shape
    // or hollow input to set.
    inPositionLocation_ = attributeLocation("inPosition");
    inTexcoordLocation_ = attributeLocation("inTexcoord");
    mvpMatrixLocation_ = uniformLocation("mvpMatrix");
    mTexLocation_ = uniformLocation("mTex");
    maskLocation_ = uniformLocation("mask");
    aaTexLocation_ = uniformLocation("aaTex");
    clipMaskImgLocation_ = uniformLocation("clipMaskImg");
    useAaTexLocation_ = uniformLocation("useAaTex");
    opacityLocation_ = uniformLocation("opacity");
    brushOpacityLocation_ = uniformLocation("brushOpacity");
    isColorMaskLocation_ = uniformLocation("isColorMask");
    maskColorLocation_ = uniformLocation("maskColor");
    useClipMaskLocation_ = uniformLocation("useClipMask");
}

void BlitWithEraserCanvasProgram::release() {
    // The two vertex attributes go to releaseWith, with 4 as the second argument, as in the
    // stroke-over-layer program.
    releaseWith({inPositionLocation_, inTexcoordLocation_}, 4);
}

BlitWithEraserCanvasProgram* BlitWithEraserCanvasProgram::setInPosition(const float* data,
                                                                        int count) {
    setVertexAttribute(0, inPositionLocation_, 3, data, count);
    return this;
}

BlitWithEraserCanvasProgram* BlitWithEraserCanvasProgram::setInTexcoord(const float* data,
                                                                        int count) {
    setVertexAttribute(1, inTexcoordLocation_, 2, data, count);
    return this;
}

BlitWithEraserCanvasProgram* BlitWithEraserCanvasProgram::setMvpMatrix(const QMatrix4x4& matrix) {
    setMatrix(mvpMatrixLocation_, matrix);
    return this;
}

BlitWithEraserCanvasProgram* BlitWithEraserCanvasProgram::setMTex(GLuint texture) {
    // Units 0 to 3 are kept the same as in BlitWithCanvasProgram, so a caller can bind the four
    // textures the same way for either stroke kind.
    setSampler(mTexLocation_, 0, texture);
    return this;
}

BlitWithEraserCanvasProgram* BlitWithEraserCanvasProgram::setMask(GLuint texture) {
    setSampler(maskLocation_, 1, texture);
    return this;
}

BlitWithEraserCanvasProgram* BlitWithEraserCanvasProgram::setAaTex(GLuint texture) {
    setSampler(aaTexLocation_, 2, texture);
    return this;
}

BlitWithEraserCanvasProgram* BlitWithEraserCanvasProgram::setClipMaskImg(GLuint texture) {
    setSampler(clipMaskImgLocation_, 3, texture);
    return this;
}

BlitWithEraserCanvasProgram* BlitWithEraserCanvasProgram::setUseAaTex(bool value) {
    setBoolUniform(useAaTexLocation_, value);
    return this;
}

BlitWithEraserCanvasProgram* BlitWithEraserCanvasProgram::setOpacity(float value) {
    // Raw glUniform writes go to the current program, so this program must be in use first. A
    // location of -1 makes GL ignore the write.
    glUniform1f(opacityLocation_, value);
    return this;
}

BlitWithEraserCanvasProgram* BlitWithEraserCanvasProgram::setBrushOpacity(float value) {
    glUniform1f(brushOpacityLocation_, value);
    return this;
}

BlitWithEraserCanvasProgram* BlitWithEraserCanvasProgram::setIsColorMask(bool value) {
    setBoolUniform(isColorMaskLocation_, value);
    return this;
}

BlitWithEraserCanvasProgram* BlitWithEraserCanvasProgram::setMaskColor(const float* rgba) {
    // maskColor is written only through setColorUniform; isColorMask is a separate flag set with
    // setIsColorMask.
    setColorUniform(maskColorLocation_, rgba);
    return this;
}

BlitWithEraserCanvasProgram* BlitWithEraserCanvasProgram::setUseClipMask(bool value) {
    setBoolUniform(useClipMaskLocation_, value);
    return this;
}
