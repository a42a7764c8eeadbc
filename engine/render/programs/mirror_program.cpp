/*
 * Builds the symmetry-guide program from the shared blit vertex shader and the mirror fragment
 * shader, and forwards its inputs to GL. The constructor runs the base class's fixed order. Each
 * setter writes one attribute buffer or uniform and returns this for chaining. The glUniform calls
 * act on whichever program is current, so the setters belong between bind() and the draw.
 */
#include "engine/render/programs/mirror_program.h"

#include <QMatrix4x4>

MirrorProgram::MirrorProgram() {
    // Buffer 0 feeds positions and buffer 1 texture coordinates. The paths must be set before
    // build() compiles, and locations exist only once it has linked.
    createBuffers(2);
    setShaderPaths();
    build();
    resolveLocations();
}

void MirrorProgram::setShaderPaths() {
    setPaths(QStringLiteral("blit.vsh"), QStringLiteral("filters/mirror.fsh"));
}

void MirrorProgram::resolveLocations() {
    inPositionLocation_ = attributeLocation("inPosition");
    inTexcoordLocation_ = attributeLocation("inTexcoord");
    mvpMatrixLocation_ = uniformLocation("mvpMatrix");
    lineBLocation_ = uniformLocation("lineB");
    lineKLocation_ = uniformLocation("lineK");
    rotAngleLocation_ = uniformLocation("rotAngle");
    lineCountLocation_ = uniformLocation("lineCount");
    centerPtLocation_ = uniformLocation("centerPt");
    maxSideLenLocation_ = uniformLocation("maxSideLen");
}

void MirrorProgram::release() {
    // Unit count 0 resets no texture unit, since this program sets no sampler.
    releaseWith({inPositionLocation_, inTexcoordLocation_}, 0);
}

MirrorProgram* MirrorProgram::setInPosition(const float* data, int count) {
    setVertexAttribute(0, inPositionLocation_, 3, data, count);
    return this;
}

MirrorProgram* MirrorProgram::setInTexcoord(const float* data, int count) {
    setVertexAttribute(1, inTexcoordLocation_, 2, data, count);
    return this;
}

MirrorProgram* MirrorProgram::setMvpMatrix(const QMatrix4x4& matrix) {
    setMatrix(mvpMatrixLocation_, matrix);
    return this;
}

MirrorProgram* MirrorProgram::setLineB(const float* values) {
    // glUniform1fv reads exactly 8 floats from values, so the array must hold at least that many
    // whatever setLineCount() was given.
    glUniform1fv(lineBLocation_, 8, values);
    return this;
}

MirrorProgram* MirrorProgram::setLineK(const float* values) {
    glUniform1fv(lineKLocation_, 8, values);
    return this;
}

MirrorProgram* MirrorProgram::setRotAngle(const float* values) {
    glUniform1fv(rotAngleLocation_, 8, values);
    return this;
}

MirrorProgram* MirrorProgram::setLineCount(int value) {
    glUniform1i(lineCountLocation_, value);
    return this;
}

MirrorProgram* MirrorProgram::setCenterPt(float x, float y) {
    glUniform2f(centerPtLocation_, x, y);
    return this;
}

MirrorProgram* MirrorProgram::setMaxSideLen(float value) {
    glUniform1f(maxSideLenLocation_, value);
    return this;
}
