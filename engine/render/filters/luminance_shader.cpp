/*
 * Wraps a one-texture GL filter program built from the shared blit vertex shader and the luminance
 * fragment shader. It takes a quad, the matrix, the source texture on unit 0 and a single thresh
 * value, all set through chained calls while this program is bound.
 */
#include "engine/render/filters/luminance_shader.h"

#include <QMatrix4x4>

LuminanceShader::LuminanceShader() {
    createBuffers(2);
    setShaderPaths();
    build();
    resolveLocations();
}

void LuminanceShader::setShaderPaths() {
    setPaths(QStringLiteral("blit.vsh"), QStringLiteral("filters/luminance.fsh"));
}

void LuminanceShader::resolveLocations() {
    inPositionLocation_ = attributeLocation("inPosition");
    inTexcoordLocation_ = attributeLocation("inTexcoord");
    mvpMatrixLocation_ = uniformLocation("mvpMatrix");
    srcTexLocation_ = uniformLocation("srcTex");
    threshLocation_ = uniformLocation("thresh");
}

void LuminanceShader::release() {
    // Only the two vertex attributes and the one texture unit are handed back. The uniforms,
    // thresh among them, keep their values in the program object until they are set again.
    releaseWith({inPositionLocation_, inTexcoordLocation_}, 1);
}

LuminanceShader* LuminanceShader::setInPosition(const float* data, int count) {
    setVertexAttribute(0, inPositionLocation_, 3, data, count);
    return this;
}

LuminanceShader* LuminanceShader::setInTexcoord(const float* data, int count) {
    setVertexAttribute(1, inTexcoordLocation_, 2, data, count);
    return this;
}

LuminanceShader* LuminanceShader::setMvpMatrix(const QMatrix4x4& matrix) {
    setMatrix(mvpMatrixLocation_, matrix);
    return this;
}

LuminanceShader* LuminanceShader::setSrcTex(GLuint texture) {
    setSampler(srcTexLocation_, 0, texture);
    return this;
}

LuminanceShader* LuminanceShader::setThresh(float value) {
    glUniform1f(threshLocation_, value);
    return this;
}
