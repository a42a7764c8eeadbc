/*
 * Builds the program that draws a layer texture together with the stroke in progress, from
 * blit.vsh and blitWithCanvas.fsh. Four textures are bound on fixed units 0 to 3: mTex, mask,
 * aaTex and clipMaskImg. The flag, opacity and color uniforms each get their own setter. The
 * constructor resolves every location once, and each setter then writes one input and returns the
 * program for chaining. A draw sets the inputs it needs and calls release() afterwards.
 */
#include "engine/render/programs/blit_with_canvas_program.h"

#include <QMatrix4x4>

BlitWithCanvasProgram::BlitWithCanvasProgram() {
    // Two buffers: buffer 0 for positions and buffer 1 for texture coordinates, matching the two
    // vertex setters.
    createBuffers(2);
    setShaderPaths();
    build();
    resolveLocations();
}

void BlitWithCanvasProgram::setShaderPaths() {
    // It shares blit.vsh with BlitProgram, so it takes the same inPosition and inTexcoord
    // attributes and the same mvpMatrix.
    setPaths(QStringLiteral("blit.vsh"), QStringLiteral("blitWithCanvas.fsh"));
}

void BlitWithCanvasProgram::resolveLocations() {
    // Every name is looked up whatever the shader holds. Any name the linked fragment shader does
    // not use comes back as -1, and GL then ignores uniform writes to it.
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
    colorLocation_ = uniformLocation("color");
    isColorMaskLocation_ = uniformLocation("isColorMask");
    maskColorLocation_ = uniformLocation("maskColor");
    isLockAlphaLocation_ = uniformLocation("isLockAlpha");
    useClipMaskLocation_ = uniformLocation("useClipMask");
    shapeColorLocation_ = uniformLocation("shapeColor");
    useShapeLocation_ = uniformLocation("useShape");
    isHollowLocation_ = uniformLocation("isHollow");
}

void BlitWithCanvasProgram::release() {
    // The second argument differs from BlitProgram's 2; the attribute list is the same pair.
    releaseWith({inPositionLocation_, inTexcoordLocation_}, 4);
}

BlitWithCanvasProgram* BlitWithCanvasProgram::setInPosition(const float* data, int count) {
    setVertexAttribute(0, inPositionLocation_, 3, data, count);
    return this;
}

BlitWithCanvasProgram* BlitWithCanvasProgram::setInTexcoord(const float* data, int count) {
    setVertexAttribute(1, inTexcoordLocation_, 2, data, count);
    return this;
}

BlitWithCanvasProgram* BlitWithCanvasProgram::setMvpMatrix(const QMatrix4x4& matrix) {
    setMatrix(mvpMatrixLocation_, matrix);
    return this;
}

BlitWithCanvasProgram* BlitWithCanvasProgram::setMTex(GLuint texture) {
    // Each sampler has its own unit, 0 to 3, so all four textures can stay bound together for one
    // draw without displacing each other.
    setSampler(mTexLocation_, 0, texture);
    return this;
}

BlitWithCanvasProgram* BlitWithCanvasProgram::setMask(GLuint texture) {
    setSampler(maskLocation_, 1, texture);
    return this;
}

BlitWithCanvasProgram* BlitWithCanvasProgram::setAaTex(GLuint texture) {
    setSampler(aaTexLocation_, 2, texture);
    return this;
}

BlitWithCanvasProgram* BlitWithCanvasProgram::setClipMaskImg(GLuint texture) {
    setSampler(clipMaskImgLocation_, 3, texture);
    return this;
}

BlitWithCanvasProgram* BlitWithCanvasProgram::setUseAaTex(bool value) {
    setBoolUniform(useAaTexLocation_, value);
    return this;
}

BlitWithCanvasProgram* BlitWithCanvasProgram::setOpacity(float value) {
    // Raw glUniform calls go to the current program, so this program must be in use when opacity
    // or brushOpacity is set.
    glUniform1f(opacityLocation_, value);
    return this;
}

BlitWithCanvasProgram* BlitWithCanvasProgram::setBrushOpacity(float value) {
    glUniform1f(brushOpacityLocation_, value);
    return this;
}

BlitWithCanvasProgram* BlitWithCanvasProgram::setColor(const float* rgba) {
    // rgba is read through setColorUniform; the pointer must stay valid for the duration of the
    // call.
    setColorUniform(colorLocation_, rgba);
    return this;
}

BlitWithCanvasProgram* BlitWithCanvasProgram::setIsColorMask(bool value) {
    setBoolUniform(isColorMaskLocation_, value);
    return this;
}

BlitWithCanvasProgram* BlitWithCanvasProgram::setMaskColor(const float* rgba) {
    setColorUniform(maskColorLocation_, rgba);
    return this;
}

BlitWithCanvasProgram* BlitWithCanvasProgram::setIsLockAlpha(bool value) {
    setBoolUniform(isLockAlphaLocation_, value);
    return this;
}

BlitWithCanvasProgram* BlitWithCanvasProgram::setUseClipMask(bool value) {
    setBoolUniform(useClipMaskLocation_, value);
    return this;
}

BlitWithCanvasProgram* BlitWithCanvasProgram::setShapeColor(bool value) {
    setBoolUniform(shapeColorLocation_, value);
    return this;
}

BlitWithCanvasProgram* BlitWithCanvasProgram::setUseShape(bool value) {
    setBoolUniform(useShapeLocation_, value);
    return this;
}

BlitWithCanvasProgram* BlitWithCanvasProgram::setIsHollow(bool value) {
    setBoolUniform(isHollowLocation_, value);
    return this;
}
