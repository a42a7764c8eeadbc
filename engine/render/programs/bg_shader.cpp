/*
 * Wraps the backdrop program built from bg.vsh and bg.fsh, with one vertex buffer. The constructor
 * creates the buffer, sets the paths and builds before it looks up locations, which need the built
 * program. Each setter returns this so calls chain. The direct glUniform calls act on the current
 * program, so it must be bound first.
 */
#include "engine/render/programs/bg_shader.h"

#include <QMatrix4x4>

BgShader::BgShader() {
    createBuffers(1);
    setShaderPaths();
    build();
    resolveLocations();
}

void BgShader::setShaderPaths() {
    setPaths(QStringLiteral("bg.vsh"), QStringLiteral("bg.fsh"));
}

void BgShader::resolveLocations() {
    inPositionLocation_ = attributeLocation("inPosition");
    mvpMatrixLocation_ = uniformLocation("mvpMatrix");
    colorLocation_ = uniformLocation("color");
    bgVisibleLocation_ = uniformLocation("bgVisible");
    unitSizeLocation_ = uniformLocation("unitSize");
}

void BgShader::release() {
    releaseWith({inPositionLocation_}, 0);
}

BgShader* BgShader::setInPosition(const float* data, int count) {
    setVertexAttribute(0, inPositionLocation_, 3, data, count);
    return this;
}

BgShader* BgShader::setMvpMatrix(const QMatrix4x4& matrix) {
    setMatrix(mvpMatrixLocation_, matrix);
    return this;
}

BgShader* BgShader::setColor(const float* rgba) {
    setColorUniform(colorLocation_, rgba);
    return this;
}

BgShader* BgShader::setBgVisible(bool visible) {
    glUniform1f(bgVisibleLocation_, visible ? 1.0f : 0.0f);
    return this;
}

BgShader* BgShader::setUnitSize(float value) {
    glUniform1f(unitSizeLocation_, value);
    return this;
}

BgShader* BgShader::setColor(float red, float green, float blue, float alpha) {
    glUniform4f(colorLocation_, red, green, blue, alpha);
    return this;
}
