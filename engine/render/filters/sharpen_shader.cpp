/*
 * Builds and drives the sharpen GL program over blit.vsh and filters/sharpen.fsh. The constructor
 * makes two vertex buffers, names the sources, builds, and then looks up the locations, in that
 * order. Each setter returns the shader so a draw can chain them.
 */
#include "engine/render/filters/sharpen_shader.h"

#include <QMatrix4x4>

SharpenShader::SharpenShader() {
    createBuffers(2);
    setShaderPaths();
    build();
    resolveLocations();
}

void SharpenShader::setShaderPaths() {
    setPaths(QStringLiteral("blit.vsh"), QStringLiteral("filters/sharpen.fsh"));
}

void SharpenShader::resolveLocations() {
    inPositionLocation_ = attributeLocation("inPosition");
    inTexcoordLocation_ = attributeLocation("inTexcoord");
    mvpMatrixLocation_ = uniformLocation("mvpMatrix");
    srcTexLocation_ = uniformLocation("srcTex");
    sharpStrenLocation_ = uniformLocation("sharpStren");
}

void SharpenShader::release() {
    releaseWith({inPositionLocation_, inTexcoordLocation_}, 1);
}

SharpenShader* SharpenShader::setInPosition(const float* data, int count) {
    setVertexAttribute(0, inPositionLocation_, 3, data, count);
    return this;
}

SharpenShader* SharpenShader::setInTexcoord(const float* data, int count) {
    setVertexAttribute(1, inTexcoordLocation_, 2, data, count);
    return this;
}

SharpenShader* SharpenShader::setMvpMatrix(const QMatrix4x4& matrix) {
    setMatrix(mvpMatrixLocation_, matrix);
    return this;
}

SharpenShader* SharpenShader::setSrcTex(GLuint texture) {
    setSampler(srcTexLocation_, 0, texture);
    return this;
}

// This is set with glUniform, which targets the program in use, so the program must be bound
// first; the other setters go through Program's helpers.
SharpenShader* SharpenShader::setSharpStren(float value) {
    glUniform1f(sharpStrenLocation_, value);
    return this;
}
