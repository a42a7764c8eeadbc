/*
 * Wraps the Gaussian blur's fragment shader over the shared blit vertex shader. The constructor
 * makes two vertex buffers, builds the program and looks up its attribute and uniform locations;
 * after that, each setter writes one input and returns the shader so calls can chain. The setters
 * that call glUniform directly act on whichever program is current, so the shader must be bound
 * before they run.
 */
#include "engine/render/filters/gaussian_shader.h"

#include <QMatrix4x4>

GaussianShader::GaussianShader() {
    createBuffers(2);
    setShaderPaths();
    // Locations are looked up only after build(), since GL reports them only for a linked program.
    build();
    resolveLocations();
}

void GaussianShader::setShaderPaths() {
    setPaths(QStringLiteral("blit.vsh"), QStringLiteral("filters/gaussian.fsh"));
}

void GaussianShader::resolveLocations() {
    inPositionLocation_ = attributeLocation("inPosition");
    inTexcoordLocation_ = attributeLocation("inTexcoord");
    mvpMatrixLocation_ = uniformLocation("mvpMatrix");
    srcTexLocation_ = uniformLocation("srcTex");
    isHoriLocation_ = uniformLocation("isHori");
    blurStepLocation_ = uniformLocation("blurStep");
    blurSizeLocation_ = uniformLocation("blurSize");
    calwLocation_ = uniformLocation("calw");
    premulLocation_ = uniformLocation("premul");
}

void GaussianShader::release() {
    releaseWith({inPositionLocation_, inTexcoordLocation_}, 1);
}

GaussianShader* GaussianShader::setInPosition(const float* data, int count) {
    // Positions use buffer 0 with three floats a vertex, and texcoords use buffer 1: the two
    // buffers made in the constructor.
    setVertexAttribute(0, inPositionLocation_, 3, data, count);
    return this;
}

GaussianShader* GaussianShader::setInTexcoord(const float* data, int count) {
    setVertexAttribute(1, inTexcoordLocation_, 2, data, count);
    return this;
}

GaussianShader* GaussianShader::setMvpMatrix(const QMatrix4x4& matrix) {
    setMatrix(mvpMatrixLocation_, matrix);
    return this;
}

GaussianShader* GaussianShader::setSrcTex(GLuint texture) {
    setSampler(srcTexLocation_, 0, texture);
    return this;
}

GaussianShader* GaussianShader::setIsHori(bool value) {
    setBoolUniform(isHoriLocation_, value);
    return this;
}

GaussianShader* GaussianShader::setBlurStep(float value) {
    glUniform1f(blurStepLocation_, value);
    return this;
}

GaussianShader* GaussianShader::setBlurSize(int value) {
    glUniform1i(blurSizeLocation_, value);
    return this;
}

GaussianShader* GaussianShader::setCalw(const float* values, int count) {
    glUniform1fv(calwLocation_, count, values);
    return this;
}

GaussianShader* GaussianShader::setPremul(bool value) {
    setBoolUniform(premulLocation_, value);
    return this;
}
