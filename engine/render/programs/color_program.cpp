/*
 * Binds the colour shader pair to one vertex buffer of positions and to two uniforms, the matrix
 * and the fill colour.
 */
#include "engine/render/programs/color_program.h"

#include <QMatrix4x4>

// Paths are set before build and locations are resolved after it, because attribute and uniform
// locations exist only in a linked program.
ColorProgram::ColorProgram() {
    createBuffers(1);
    setShaderPaths();
    build();
    resolveLocations();
}

void ColorProgram::setShaderPaths() {
    setPaths(QStringLiteral("color.vsh"), QStringLiteral("color.fsh"));
}

void ColorProgram::resolveLocations() {
    inPositionLocation_ = attributeLocation("inPosition");
    mvpMatrixLocation_ = uniformLocation("mvpMatrix");
    vColorLocation_ = uniformLocation("vColor");
}

// The unit count passed is zero because no setter of this program binds a texture.
void ColorProgram::release() {
    releaseWith({inPositionLocation_}, 0);
}

ColorProgram* ColorProgram::setInPosition(const float* data, int count) {
    setVertexAttribute(0, inPositionLocation_, 3, data, count);
    return this;
}

ColorProgram* ColorProgram::setMvpMatrix(const QMatrix4x4& matrix) {
    setMatrix(mvpMatrixLocation_, matrix);
    return this;
}

ColorProgram* ColorProgram::setVColor(const float* rgba) {
    setColorUniform(vColorLocation_, rgba);
    return this;
}
