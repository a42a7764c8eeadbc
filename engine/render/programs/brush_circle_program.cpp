/*
 * Builds the brush circle program from brushcircle.vsh and brushcircle.fsh, with three vertex
 * inputs on three buffers. It takes a matrix, roundness, brush width and one texture on unit 0.
 * The constructor resolves locations once, and each setter writes one input and returns the
 * program for chaining.
 */
#include "engine/render/programs/brush_circle_program.h"

#include <QMatrix4x4>

BrushCircleProgram::BrushCircleProgram() {
    // Three buffers: 0 for positions, 1 for texture coordinates and 2 for brushTexCoord.
    createBuffers(3);
    setShaderPaths();
    build();
    resolveLocations();
}

void BrushCircleProgram::setShaderPaths() {
    // brushcircle.vsh is shared with BrushCrossProgram; the two programs differ only in their
    // fragment shader.
    setPaths(QStringLiteral("brushcircle.vsh"), QStringLiteral("brushcircle.fsh"));
}

void BrushCircleProgram::resolveLocations() {
    inPositionLocation_ = attributeLocation("inPosition");
    inTexcoordLocation_ = attributeLocation("inTexcoord");
    brushTexCoordLocation_ = attributeLocation("brushTexCoord");
    mvpMatrixLocation_ = uniformLocation("mvpMatrix");
    roundnessLocation_ = uniformLocation("roundness");
    brushWidthLocation_ = uniformLocation("brushWidth");
    brushTexLocation_ = uniformLocation("brushTex");
}

void BrushCircleProgram::release() {
    // All three attributes are released, brushTexCoord included.
    releaseWith({inPositionLocation_, inTexcoordLocation_, brushTexCoordLocation_}, 1);
}

BrushCircleProgram* BrushCircleProgram::setInPosition(const float* data, int count) {
    setVertexAttribute(0, inPositionLocation_, 3, data, count);
    return this;
}

BrushCircleProgram* BrushCircleProgram::setInTexcoord(const float* data, int count) {
    setVertexAttribute(1, inTexcoordLocation_, 2, data, count);
    return this;
}

BrushCircleProgram* BrushCircleProgram::setBrushTexCoord(const float* data, int count) {
    setVertexAttribute(2, brushTexCoordLocation_, 2, data, count);
    return this;
}

BrushCircleProgram* BrushCircleProgram::setMvpMatrix(const QMatrix4x4& matrix) {
    setMatrix(mvpMatrixLocation_, matrix);
    return this;
}

BrushCircleProgram* BrushCircleProgram::setRoundness(float value) {
    // Raw glUniform calls go to the current program, so this program must be in use when roundness
    // or brushWidth is set.
    glUniform1f(roundnessLocation_, value);
    return this;
}

BrushCircleProgram* BrushCircleProgram::setBrushWidth(float value) {
    glUniform1f(brushWidthLocation_, value);
    return this;
}

BrushCircleProgram* BrushCircleProgram::setBrushTex(GLuint texture) {
    setSampler(brushTexLocation_, 0, texture);
    return this;
}
