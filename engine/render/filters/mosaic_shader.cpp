/*
 * Wraps the two-texture mosaic GL program, built like the other filters from the shared blit
 * vertex shader. It reads the source on unit 0 and a cell texture on unit 1, takes recSize,
 * texWidth and texHeight as separate floats, and uses the cellPass switch to choose which kind of
 * draw the fragment shader performs. Setters chain and act on the bound program.
 */
#include "engine/render/filters/mosaic_shader.h"

#include <QMatrix4x4>

MosaicShader::MosaicShader() {
    createBuffers(2);
    setShaderPaths();
    build();
    resolveLocations();
}

void MosaicShader::setShaderPaths() {
    setPaths(QStringLiteral("blit.vsh"), QStringLiteral("filters/mosaic.fsh"));
}

void MosaicShader::resolveLocations() {
    inPositionLocation_ = attributeLocation("inPosition");
    inTexcoordLocation_ = attributeLocation("inTexcoord");
    mvpMatrixLocation_ = uniformLocation("mvpMatrix");
    srcTexLocation_ = uniformLocation("srcTex");
    recSizeLocation_ = uniformLocation("recSize");
    texWidthLocation_ = uniformLocation("texWidth");
    texHeightLocation_ = uniformLocation("texHeight");
    cellPassLocation_ = uniformLocation("cellPass");
    cellTexLocation_ = uniformLocation("cellTex");
}

void MosaicShader::release() {
    // The count here is 2 rather than the one-unit filters' 1, because setCellTex binds on unit 1
    // as well as unit 0.
    releaseWith({inPositionLocation_, inTexcoordLocation_}, 2);
    // Like the one-unit filters, leave unit 0 active.
    glActiveTexture(GL_TEXTURE0);
}

MosaicShader* MosaicShader::setInPosition(const float* data, int count) {
    setVertexAttribute(0, inPositionLocation_, 3, data, count);
    return this;
}

MosaicShader* MosaicShader::setInTexcoord(const float* data, int count) {
    setVertexAttribute(1, inTexcoordLocation_, 2, data, count);
    return this;
}

MosaicShader* MosaicShader::setMvpMatrix(const QMatrix4x4& matrix) {
    setMatrix(mvpMatrixLocation_, matrix);
    return this;
}

MosaicShader* MosaicShader::setSrcTex(GLuint texture) {
    setSampler(srcTexLocation_, 0, texture);
    return this;
}

// recSize, texWidth and texHeight are sent as three separate floats. Any of them not set before a
// draw keeps its earlier value in the program.
MosaicShader* MosaicShader::setRecSize(float value) {
    glUniform1f(recSizeLocation_, value);
    return this;
}

MosaicShader* MosaicShader::setTexWidth(float value) {
    glUniform1f(texWidthLocation_, value);
    return this;
}

MosaicShader* MosaicShader::setTexHeight(float value) {
    glUniform1f(texHeightLocation_, value);
    return this;
}

MosaicShader* MosaicShader::setCellPass(bool value) {
    setBoolUniform(cellPassLocation_, value);
    return this;
}

MosaicShader* MosaicShader::setCellTex(GLuint texture) {
    // Binding on unit 1 keeps the source texture on unit 0 in place while the cell texture is
    // read.
    setSampler(cellTexLocation_, 1, texture);
    return this;
}
