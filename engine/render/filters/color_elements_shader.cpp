/*
 * Drives the hue, saturation, brightness and contrast program. The constructor builds it and
 * resolves its inputs once. The chained setters feed it the quad, projection matrix, source on
 * unit 0 and the four adjustments, and they work only while the program is bound, because
 * glUniform writes to the program in use.
 */
#include "engine/render/filters/color_elements_shader.h"

#include <QMatrix4x4>

ColorElementsShader::ColorElementsShader() {
    createBuffers(2);
    setShaderPaths();
    build();
    // resolveLocations follows build so the names are looked up in the built program.
    resolveLocations();
}

void ColorElementsShader::setShaderPaths() {
    setPaths(QStringLiteral("blit.vsh"), QStringLiteral("filters/colorelements.fsh"));
}

void ColorElementsShader::resolveLocations() {
    inPositionLocation_ = attributeLocation("inPosition");
    inTexcoordLocation_ = attributeLocation("inTexcoord");
    mvpMatrixLocation_ = uniformLocation("mvpMatrix");
    srcTexLocation_ = uniformLocation("srcTex");
    brightnessLocation_ = uniformLocation("brightness");
    contrastLocation_ = uniformLocation("contrast");
    saturationLocation_ = uniformLocation("saturation");
    // Until this runs every location is -1, and GL silently ignores uniform writes at location -1.
    hueLocation_ = uniformLocation("hue");
}

void ColorElementsShader::release() {
    releaseWith({inPositionLocation_, inTexcoordLocation_}, 1);
}

ColorElementsShader* ColorElementsShader::setInPosition(const float* data, int count) {
    setVertexAttribute(0, inPositionLocation_, 3, data, count);
    return this;
}

ColorElementsShader* ColorElementsShader::setInTexcoord(const float* data, int count) {
    setVertexAttribute(1, inTexcoordLocation_, 2, data, count);
    return this;
}

ColorElementsShader* ColorElementsShader::setMvpMatrix(const QMatrix4x4& matrix) {
    setMatrix(mvpMatrixLocation_, matrix);
    return this;
}

ColorElementsShader* ColorElementsShader::setSrcTex(GLuint texture) {
    setSampler(srcTexLocation_, 0, texture);
    return this;
}

ColorElementsShader* ColorElementsShader::setBrightness(float value) {
    // Each adjustment is one float uniform written as given; no range is enforced here, so the
    // record's value reaches the shader unchanged.
    glUniform1f(brightnessLocation_, value);
    return this;
}

ColorElementsShader* ColorElementsShader::setContrast(float value) {
    glUniform1f(contrastLocation_, value);
    return this;
}

ColorElementsShader* ColorElementsShader::setSaturation(float value) {
    glUniform1f(saturationLocation_, value);
    return this;
}

ColorElementsShader* ColorElementsShader::setHue(float value) {
    glUniform1f(hueLocation_, value);
    return this;
}
