/*
 * Builds the cross-hair cursor program. It reuses brushcircle.vsh with brushcross.fsh, so it takes
 * the same three vertex inputs as the circle program. It has a single crossSize uniform in place
 * of roundness and brush width.
 */
#include "engine/render/programs/brush_cross_program.h"

#include <QMatrix4x4>

BrushCrossProgram::BrushCrossProgram() {
    // Three buffers, 0 to 2, as in BrushCircleProgram, since the vertex shader is the same one.
    createBuffers(3);
    setShaderPaths();
    build();
    resolveLocations();
}

void BrushCrossProgram::setShaderPaths() {
    setPaths(QStringLiteral("brushcircle.vsh"), QStringLiteral("brushcross.fsh"));
}

void BrushCrossProgram::resolveLocations() {
    inPositionLocation_ = attributeLocation("inPosition");
    inTexcoordLocation_ = attributeLocation("inTexcoord");
    brushTexCoordLocation_ = attributeLocation("brushTexCoord");
    mvpMatrixLocation_ = uniformLocation("mvpMatrix");
    // crossSize is the only uniform this program has that the circle program does not.
    crossSizeLocation_ = uniformLocation("crossSize");
    brushTexLocation_ = uniformLocation("brushTex");
}

void BrushCrossProgram::release() {
    releaseWith({inPositionLocation_, inTexcoordLocation_, brushTexCoordLocation_}, 1);
}

BrushCrossProgram* BrushCrossProgram::setInPosition(const float* data, int count) {
    setVertexAttribute(0, inPositionLocation_, 3, data, count);
    return this;
}

BrushCrossProgram* BrushCrossProgram::setInTexcoord(const float* data, int count) {
    setVertexAttribute(1, inTexcoordLocation_, 2, data, count);
    return this;
}

BrushCrossProgram* BrushCrossProgram::setBrushTexCoord(const float* data, int count) {
    setVertexAttribute(2, brushTexCoordLocation_, 2, data, count);
    return this;
}

BrushCrossProgram* BrushCrossProgram::setMvpMatrix(const QMatrix4x4& matrix) {
    setMatrix(mvpMatrixLocation_, matrix);
    return this;
}

BrushCrossProgram* BrushCrossProgram::setCrossSize(float value) {
    // Raw glUniform writes go to the current program, so this program must be in use first.
    glUniform1f(crossSizeLocation_, value);
    return this;
}

BrushCrossProgram* BrushCrossProgram::setBrushTex(GLuint texture) {
    setSampler(brushTexLocation_, 0, texture);
    return this;
}
