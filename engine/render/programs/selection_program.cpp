/*
 * Pairs the blit vertex shader with the selection fragment shader and wraps each input in a setter
 * that returns this, so a draw can be set up in one chained expression. The constructor creates
 * two buffers, sets the paths, builds, and only then resolves the locations, so every location
 * field holds its looked-up value before any setter runs. Positions use buffer 0 and texture
 * coordinates buffer 1.
 */
#include "engine/render/programs/selection_program.h"

#include <QMatrix4x4>

SelectionProgram::SelectionProgram() {
    createBuffers(2);
    setShaderPaths();
    build();
    resolveLocations();
}

void SelectionProgram::setShaderPaths() {
    setPaths(QStringLiteral("blit.vsh"), QStringLiteral("selection.fsh"));
}

void SelectionProgram::resolveLocations() {
    inPositionLocation_ = attributeLocation("inPosition");
    inTexcoordLocation_ = attributeLocation("inTexcoord");
    mvpMatrixLocation_ = uniformLocation("mvpMatrix");
    texLocation_ = uniformLocation("tex");
    texMaskLocation_ = uniformLocation("texMask");
    isSelLocation_ = uniformLocation("isSel");
}

void SelectionProgram::release() {
    releaseWith({inPositionLocation_, inTexcoordLocation_}, 2);
}

SelectionProgram* SelectionProgram::setInPosition(const float* data, int count) {
    setVertexAttribute(0, inPositionLocation_, 3, data, count);
    return this;
}

SelectionProgram* SelectionProgram::setInTexcoord(const float* data, int count) {
    setVertexAttribute(1, inTexcoordLocation_, 2, data, count);
    return this;
}

SelectionProgram* SelectionProgram::setMvpMatrix(const QMatrix4x4& matrix) {
    setMatrix(mvpMatrixLocation_, matrix);
    return this;
}

SelectionProgram* SelectionProgram::setTex(GLuint texture) {
    setSampler(texLocation_, 0, texture);
    return this;
}

SelectionProgram* SelectionProgram::setTexMask(GLuint texture) {
    // The mask goes on unit 1 so that it and tex on unit 0 can be bound for the same draw.
    setSampler(texMaskLocation_, 1, texture);
    return this;
}

SelectionProgram* SelectionProgram::setIsSel(bool value) {
    setBoolUniform(isSelLocation_, value);
    return this;
}
