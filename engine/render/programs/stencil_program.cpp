/*
 * Pairs the blit vertex shader with the stencil fragment shader and wraps its seven inputs in
 * setters that return this, so a pass can be set up in one chained expression. Construction
 * creates two buffers, sets the paths, builds and resolves the locations in that order. Positions
 * are fed from buffer 0 and texture coordinates from buffer 1, matching the indices passed to
 * setVertexAttribute.
 */
#include "engine/render/programs/stencil_program.h"

#include <QMatrix4x4>

StencilProgram::StencilProgram() {
    createBuffers(2);
    setShaderPaths();
    build();
    resolveLocations();
}

void StencilProgram::setShaderPaths() {
    setPaths(QStringLiteral("blit.vsh"), QStringLiteral("stencil.fsh"));
}

void StencilProgram::resolveLocations() {
    inPositionLocation_ = attributeLocation("inPosition");
    inTexcoordLocation_ = attributeLocation("inTexcoord");
    mvpMatrixLocation_ = uniformLocation("mvpMatrix");
    texLocation_ = uniformLocation("tex");
    mTypeLocation_ = uniformLocation("mType");
    canvasSizeLocation_ = uniformLocation("canvasSize");
    mirrorLocation_ = uniformLocation("mirror");
}

void StencilProgram::release() {
    releaseWith({inPositionLocation_, inTexcoordLocation_}, 1);
}

StencilProgram* StencilProgram::setInPosition(const float* data, int count) {
    setVertexAttribute(0, inPositionLocation_, 3, data, count);
    return this;
}

StencilProgram* StencilProgram::setInTexcoord(const float* data, int count) {
    setVertexAttribute(1, inTexcoordLocation_, 2, data, count);
    return this;
}

StencilProgram* StencilProgram::setMvpMatrix(const QMatrix4x4& matrix) {
    setMatrix(mvpMatrixLocation_, matrix);
    return this;
}

StencilProgram* StencilProgram::setTex(GLuint texture) {
    setSampler(texLocation_, 0, texture);
    return this;
}

StencilProgram* StencilProgram::setMType(int value) {
    // glUniform1i writes to the program currently in use, so this program must be bound before
    // setMType or setCanvasSize is called.
    glUniform1i(mTypeLocation_, value);
    return this;
}

StencilProgram* StencilProgram::setCanvasSize(float x, float y) {
    glUniform2f(canvasSizeLocation_, x, y);
    return this;
}

StencilProgram* StencilProgram::setMirror(bool value) {
    setBoolUniform(mirrorLocation_, value);
    return this;
}
