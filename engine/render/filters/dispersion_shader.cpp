/*
 * Drives the dispersion program, built and located once in the constructor, then fed for each draw
 * by chained setters that take effect only while the program is bound. Besides the quad,
 * projection matrix and source on unit 0, it takes a strength, a centre point and a size, each
 * passed to the shader unchanged.
 */
#include "engine/render/filters/dispersion_shader.h"

#include <QMatrix4x4>

DispersionShader::DispersionShader() {
    createBuffers(2);
    setShaderPaths();
    build();
    resolveLocations();
}

void DispersionShader::setShaderPaths() {
    setPaths(QStringLiteral("blit.vsh"), QStringLiteral("filters/dispersion.fsh"));
}

void DispersionShader::resolveLocations() {
    inPositionLocation_ = attributeLocation("inPosition");
    inTexcoordLocation_ = attributeLocation("inTexcoord");
    mvpMatrixLocation_ = uniformLocation("mvpMatrix");
    srcTexLocation_ = uniformLocation("srcTex");
    strenLocation_ = uniformLocation("stren");
    centerPosLocation_ = uniformLocation("centerPos");
    // The size setter writes the shader's uniform named "_size", not "size".
    sizeLocation_ = uniformLocation("_size");
}

void DispersionShader::release() {
    releaseWith({inPositionLocation_, inTexcoordLocation_}, 1);
}

DispersionShader* DispersionShader::setInPosition(const float* data, int count) {
    setVertexAttribute(0, inPositionLocation_, 3, data, count);
    return this;
}

DispersionShader* DispersionShader::setInTexcoord(const float* data, int count) {
    setVertexAttribute(1, inTexcoordLocation_, 2, data, count);
    return this;
}

DispersionShader* DispersionShader::setMvpMatrix(const QMatrix4x4& matrix) {
    setMatrix(mvpMatrixLocation_, matrix);
    return this;
}

DispersionShader* DispersionShader::setSrcTex(GLuint texture) {
    setSampler(srcTexLocation_, 0, texture);
    return this;
}

DispersionShader* DispersionShader::setStren(float value) {
    glUniform1f(strenLocation_, value);
    return this;
}

DispersionShader* DispersionShader::setCenterPos(float x, float y) {
    // Centre and size are two-component uniforms, and each arrives here as separate x and y
    // floats.
    glUniform2f(centerPosLocation_, x, y);
    return this;
}

DispersionShader* DispersionShader::setSize(float x, float y) {
    glUniform2f(sizeLocation_, x, y);
    return this;
}
