/*
 * Wraps the brightness-to-transparency fragment program: the constructor builds it and looks up
 * its inputs once, and the chained setters, used while the program is bound, feed it the quad,
 * projection matrix and source texture.
 */
#include "engine/render/filters/bright_to_trans_shader.h"

#include <QMatrix4x4>

BrightToTransShader::BrightToTransShader() {
    createBuffers(2);
    setShaderPaths();
    build();
    // Runs after build, so the names are looked up in the built program.
    resolveLocations();
}

void BrightToTransShader::setShaderPaths() {
    setPaths(QStringLiteral("blit.vsh"), QStringLiteral("filters/britotrans.fsh"));
}

void BrightToTransShader::resolveLocations() {
    inPositionLocation_ = attributeLocation("inPosition");
    inTexcoordLocation_ = attributeLocation("inTexcoord");
    mvpMatrixLocation_ = uniformLocation("mvpMatrix");
    srcTexLocation_ = uniformLocation("srcTex");
}

void BrightToTransShader::release() {
    releaseWith({inPositionLocation_, inTexcoordLocation_}, 1);
}

BrightToTransShader* BrightToTransShader::setInPosition(const float* data, int count) {
    setVertexAttribute(0, inPositionLocation_, 3, data, count);
    return this;
}

BrightToTransShader* BrightToTransShader::setInTexcoord(const float* data, int count) {
    setVertexAttribute(1, inTexcoordLocation_, 2, data, count);
    return this;
}

BrightToTransShader* BrightToTransShader::setMvpMatrix(const QMatrix4x4& matrix) {
    setMatrix(mvpMatrixLocation_, matrix);
    return this;
}

BrightToTransShader* BrightToTransShader::setSrcTex(GLuint texture) {
    // Binds the texture on unit 0, the unit the shader's srcTex reads from.
    setSampler(srcTexLocation_, 0, texture);
    return this;
}
