/*
 * Connects the dotline shaders to two per-vertex streams, positions and one number a vertex, and
 * to a matrix, two colours and a float distance uniform. Like the other programs here, it creates
 * its buffers, sets paths, builds and resolves locations in that order when constructed.
 */
#include "engine/render/programs/dot_line_program.h"

#include <QMatrix4x4>

DotLineProgram::DotLineProgram() {
    createBuffers(2);
    setShaderPaths();
    build();
    resolveLocations();
}

void DotLineProgram::setShaderPaths() {
    setPaths(QStringLiteral("dotline.vsh"), QStringLiteral("dotline.fsh"));
}

void DotLineProgram::resolveLocations() {
    aPositionLocation_ = attributeLocation("aPosition");
    aNumberLocation_ = attributeLocation("aNumber");
    mvpMatrixLocation_ = uniformLocation("mvpMatrix");
    vColorLocation_ = uniformLocation("vColor");
    vColor2Location_ = uniformLocation("vColor2");
    vDistLocation_ = uniformLocation("vDist");
}

void DotLineProgram::release() {
    // No setter binds a texture, so the unit count passed is zero.
    releaseWith({aPositionLocation_, aNumberLocation_}, 0);
}

DotLineProgram* DotLineProgram::setAPosition(const float* data, int count) {
    setVertexAttribute(0, aPositionLocation_, 3, data, count);
    return this;
}

DotLineProgram* DotLineProgram::setANumber(const float* data, int count) {
    setVertexAttribute(1, aNumberLocation_, 1, data, count);
    return this;
}

DotLineProgram* DotLineProgram::setMvpMatrix(const QMatrix4x4& matrix) {
    setMatrix(mvpMatrixLocation_, matrix);
    return this;
}

DotLineProgram* DotLineProgram::setVColor(const float* rgba) {
    setColorUniform(vColorLocation_, rgba);
    return this;
}

DotLineProgram* DotLineProgram::setVColor2(const float* rgba) {
    setColorUniform(vColor2Location_, rgba);
    return this;
}

DotLineProgram* DotLineProgram::setVDist(float value) {
    // Like any glUniform call this writes to the program in use, so it must run while this program
    // is bound.
    glUniform1f(vDistLocation_, value);
    return this;
}
