/*
 * Builds and drives the colour-inversion GL program over blit.vsh and filters/opposition.fsh. The
 * constructor makes two vertex buffers, names the sources, builds, and then looks up the attribute
 * and uniform locations, in that order. The setters pass vertex positions and texture coordinates
 * to buffers 0 and 1, set the matrix and put the source texture on unit 0. Each returns the shader
 * for chaining.
 */
#include "engine/render/filters/opposition_shader.h"

#include <QMatrix4x4>

OppositionShader::OppositionShader() {
    createBuffers(2);
    setShaderPaths();
    build();
    resolveLocations();
}

void OppositionShader::setShaderPaths() {
    setPaths(QStringLiteral("blit.vsh"), QStringLiteral("filters/opposition.fsh"));
}

void OppositionShader::resolveLocations() {
    inPositionLocation_ = attributeLocation("inPosition");
    inTexcoordLocation_ = attributeLocation("inTexcoord");
    mvpMatrixLocation_ = uniformLocation("mvpMatrix");
    srcTexLocation_ = uniformLocation("srcTex");
}

void OppositionShader::release() {
    releaseWith({inPositionLocation_, inTexcoordLocation_}, 1);
}

OppositionShader* OppositionShader::setInPosition(const float* data, int count) {
    setVertexAttribute(0, inPositionLocation_, 3, data, count);
    return this;
}

OppositionShader* OppositionShader::setInTexcoord(const float* data, int count) {
    setVertexAttribute(1, inTexcoordLocation_, 2, data, count);
    return this;
}

OppositionShader* OppositionShader::setMvpMatrix(const QMatrix4x4& matrix) {
    setMatrix(mvpMatrixLocation_, matrix);
    return this;
}

OppositionShader* OppositionShader::setSrcTex(GLuint texture) {
    setSampler(srcTexLocation_, 0, texture);
    return this;
}
