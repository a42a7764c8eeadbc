/*
 * Drives the colour balance fragment program, which is built and located once in the constructor.
 * Setters then feed it for each draw and must run while the program is bound, since glUniform
 * writes to the program in use. Unlike the sibling filter shaders, these setters return nothing,
 * so they cannot be chained.
 */
#include "engine/render/filters/color_balance_shader.h"

#include <QMatrix4x4>

ColorBalanceShader::ColorBalanceShader() {
    createBuffers(2);
    setShaderPaths();
    build();
    // Locations are resolved only after build, from the built program.
    resolveLocations();
}

void ColorBalanceShader::setShaderPaths() {
    setPaths(QStringLiteral("blit.vsh"), QStringLiteral("filters/colorbalance.fsh"));
}

void ColorBalanceShader::resolveLocations() {
    inPositionLocation_ = attributeLocation("inPosition");
    inTexcoordLocation_ = attributeLocation("inTexcoord");
    mvpMatrixLocation_ = uniformLocation("mvpMatrix");
    srcTexLocation_ = uniformLocation("srcTex");
    shadowsShiftLocation_ = uniformLocation("shadowsShift");
    midtonesShiftLocation_ = uniformLocation("midtonesShift");
    highlightsShiftLocation_ = uniformLocation("highlightsShift");
    preserveLuminosityLocation_ = uniformLocation("preserveLuminosity");
}

void ColorBalanceShader::release() {
    releaseWith({inPositionLocation_, inTexcoordLocation_}, 1);
}

void ColorBalanceShader::setInPosition(const float* data, int count) {
    setVertexAttribute(0, inPositionLocation_, 3, data, count);
}

void ColorBalanceShader::setInTexcoord(const float* data, int count) {
    setVertexAttribute(1, inTexcoordLocation_, 2, data, count);
}

void ColorBalanceShader::setMvpMatrix(const QMatrix4x4& matrix) {
    setMatrix(mvpMatrixLocation_, matrix);
}

void ColorBalanceShader::setSrcTex(GLuint texture) {
    setSampler(srcTexLocation_, 0, texture);
}

void ColorBalanceShader::setShadowsShift(float x, float y, float z) {
    // Each shift is one vec3 for its tonal range, filled from the record's red, green and blue
    // values; the three ranges are set independently and passed through unchanged.
    glUniform3f(shadowsShiftLocation_, x, y, z);
}

void ColorBalanceShader::setMidtonesShift(float x, float y, float z) {
    glUniform3f(midtonesShiftLocation_, x, y, z);
}

void ColorBalanceShader::setHighlightsShift(float x, float y, float z) {
    glUniform3f(highlightsShiftLocation_, x, y, z);
}

void ColorBalanceShader::setPreserveLuminosity(bool value) {
    setBoolUniform(preserveLuminosityLocation_, value);
}
