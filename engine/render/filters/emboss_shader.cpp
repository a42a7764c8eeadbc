/*
 * Drives the emboss program: the constructor builds it and resolves its inputs, and chained
 * setters, used while the program is bound, pass the quad, projection matrix, source on unit 0,
 * the kernel array and the texel step.
 */
#include "engine/render/filters/emboss_shader.h"

#include <QMatrix4x4>

EmbossShader::EmbossShader() {
    createBuffers(2);
    setShaderPaths();
    build();
    resolveLocations();
}

void EmbossShader::setShaderPaths() {
    setPaths(QStringLiteral("blit.vsh"), QStringLiteral("filters/emboss.fsh"));
}

void EmbossShader::resolveLocations() {
    inPositionLocation_ = attributeLocation("inPosition");
    inTexcoordLocation_ = attributeLocation("inTexcoord");
    mvpMatrixLocation_ = uniformLocation("mvpMatrix");
    srcTexLocation_ = uniformLocation("srcTex");
    ufiltLocation_ = uniformLocation("ufilt");
    texsizeLocation_ = uniformLocation("texsize");
}

void EmbossShader::release() {
    releaseWith({inPositionLocation_, inTexcoordLocation_}, 1);
}

EmbossShader* EmbossShader::setInPosition(const float* data, int count) {
    setVertexAttribute(0, inPositionLocation_, 3, data, count);
    return this;
}

EmbossShader* EmbossShader::setInTexcoord(const float* data, int count) {
    setVertexAttribute(1, inTexcoordLocation_, 2, data, count);
    return this;
}

EmbossShader* EmbossShader::setMvpMatrix(const QMatrix4x4& matrix) {
    setMatrix(mvpMatrixLocation_, matrix);
    return this;
}

EmbossShader* EmbossShader::setSrcTex(GLuint texture) {
    setSampler(srcTexLocation_, 0, texture);
    return this;
}

EmbossShader* EmbossShader::setUfilt(const float* values, int count) {
    // count is the number of array elements written from the first; the renderer passes all nine
    // from FilterMath::embossKernel.
    glUniform1fv(ufiltLocation_, count, values);
    return this;
}

EmbossShader* EmbossShader::setTexsize(float x, float y) {
    // The renderer passes the reciprocal canvas size, one pixel as a texture-coordinate step:
    // 1/1024 = 0.0009765625 for a 1024-pixel side.
    glUniform2f(texsizeLocation_, x, y);
    return this;
}
