/*
 * One program per blend mode: the mode picks one of eleven fragment files under blends/, paired
 * with blit.vsh. When fetch is set, the fragment source is passed through withFramebufferFetch.
 * Buffer 0 carries positions at three floats a vertex and buffer 1 texture coordinates at two. The
 * four samplers use texture units 0 to 3. Construction creates buffers, sets paths, builds and
 * looks up locations in that order, and the setters return this for chaining.
 */
#include "engine/render/programs/blend_program.h"

#include <QMatrix4x4>

BlendProgram::BlendProgram(int mode, bool fetch) : mode_(mode), fetch_(fetch) {
    createBuffers(2);
    setShaderPaths();
    build();
    resolveLocations();
}

// The mode indexes the eleven names. Example: mode 3 gives blends/lineardodge.fsh, while 11 or -1
// falls back to blends/normal.fsh.
QString BlendProgram::fragmentFileForMode(int mode) {
    static const char* const kFiles[] = {
        "normal.fsh",    "multiply.fsh",  "screen.fsh",     "lineardodge.fsh",
        "dark.fsh",      "colorburn.fsh", "colordodge.fsh", "overlay.fsh",
        "softlight.fsh", "divide.fsh",    "color.fsh",
    };
    // Read as unsigned, a negative mode is out of range as well.
    return QLatin1String("blends/") +
           QLatin1String(unsigned(mode) <= 10u ? kFiles[mode] : kFiles[0]);
}

// Without fetch, the shader body is used exactly as read.
QByteArray BlendProgram::editFragmentSource(const QByteArray& body) const {
    return fetch_ ? withFramebufferFetch(body) : body;
}

void BlendProgram::setShaderPaths() {
    setPaths(QStringLiteral("blit.vsh"), fragmentFileForMode(mode_));
}

void BlendProgram::resolveLocations() {
    inPositionLocation_ = attributeLocation("inPosition");
    inTexcoordLocation_ = attributeLocation("inTexcoord");
    mvpMatrixLocation_ = uniformLocation("mvpMatrix");
    aaTexLocation_ = uniformLocation("aaTex");
    canvasTexLocation_ = uniformLocation("canvasTex");
    srcLayerTexLocation_ = uniformLocation("srcLayerTex");
    dstLayerTexLocation_ = uniformLocation("dstLayerTex");
    useAaTexLocation_ = uniformLocation("useAaTex");
    colorLocation_ = uniformLocation("color");
    brushOpacityLocation_ = uniformLocation("brushOpacity");
    srcLayerOpacityLocation_ = uniformLocation("srcLayerOpacity");
    dstLayerOpacityLocation_ = uniformLocation("dstLayerOpacity");
    mergeTypeLocation_ = uniformLocation("mergeType");
    shapeColorLocation_ = uniformLocation("shapeColor");
    srcLockAlphaLocation_ = uniformLocation("srcLockAlpha");
    dstLockAlphaLocation_ = uniformLocation("dstLockAlpha");
    useShapeLocation_ = uniformLocation("useShape");
    isHollowLocation_ = uniformLocation("isHollow");
    eraserLocation_ = uniformLocation("eraser");
}

void BlendProgram::release() {
    releaseWith({inPositionLocation_, inTexcoordLocation_}, 4);
}

// count is passed on with the data for buffer 0. Each vertex takes three floats here and two in
// setInTexcoord.
BlendProgram* BlendProgram::setInPosition(const float* data, int count) {
    setVertexAttribute(0, inPositionLocation_, 3, data, count);
    return this;
}

BlendProgram* BlendProgram::setInTexcoord(const float* data, int count) {
    setVertexAttribute(1, inTexcoordLocation_, 2, data, count);
    return this;
}

BlendProgram* BlendProgram::setMvpMatrix(const QMatrix4x4& matrix) {
    setMatrix(mvpMatrixLocation_, matrix);
    return this;
}

// Each texture has its own unit (aa 0, canvas 1, source layer 2, destination layer 3), so all four
// can stay bound together for one draw.
BlendProgram* BlendProgram::setAaTex(GLuint texture) {
    setSampler(aaTexLocation_, 0, texture);
    return this;
}

BlendProgram* BlendProgram::setCanvasTex(GLuint texture) {
    setSampler(canvasTexLocation_, 1, texture);
    return this;
}

BlendProgram* BlendProgram::setSrcLayerTex(GLuint texture) {
    setSampler(srcLayerTexLocation_, 2, texture);
    return this;
}

BlendProgram* BlendProgram::setDstLayerTex(GLuint texture) {
    setSampler(dstLayerTexLocation_, 3, texture);
    return this;
}

BlendProgram* BlendProgram::setUseAaTex(bool value) {
    setBoolUniform(useAaTexLocation_, value);
    return this;
}

BlendProgram* BlendProgram::setColor(const float* rgba) {
    setColorUniform(colorLocation_, rgba);
    return this;
}

BlendProgram* BlendProgram::setBrushOpacity(float value) {
    glUniform1f(brushOpacityLocation_, value);
    return this;
}

BlendProgram* BlendProgram::setSrcLayerOpacity(float value) {
    glUniform1f(srcLayerOpacityLocation_, value);
    return this;
}

BlendProgram* BlendProgram::setDstLayerOpacity(float value) {
    glUniform1f(dstLayerOpacityLocation_, value);
    return this;
}

// mergeType goes to an integer uniform and the opacities to float uniforms; the flags go through
// setBoolUniform.
BlendProgram* BlendProgram::setMergeType(int value) {
    glUniform1i(mergeTypeLocation_, value);
    return this;
}

BlendProgram* BlendProgram::setShapeColor(bool value) {
    setBoolUniform(shapeColorLocation_, value);
    return this;
}

BlendProgram* BlendProgram::setSrcLockAlpha(bool value) {
    setBoolUniform(srcLockAlphaLocation_, value);
    return this;
}

BlendProgram* BlendProgram::setDstLockAlpha(bool value) {
    setBoolUniform(dstLockAlphaLocation_, value);
    return this;
}

BlendProgram* BlendProgram::setUseShape(bool value) {
    setBoolUniform(useShapeLocation_, value);
    return this;
}

BlendProgram* BlendProgram::setIsHollow(bool value) {
    setBoolUniform(isHollowLocation_, value);
    return this;
}

BlendProgram* BlendProgram::setEraser(bool value) {
    setBoolUniform(eraserLocation_, value);
    return this;
}
