/*
 * Wraps the grid and line-art GL program, built like the other filters from the shared blit vertex
 * shader and its own fragment shader, with nine cached locations fed by chained setters. Its
 * uniforms differ from the other filters: texSize goes in as one two-float vector, getLine and
 * colorGrid go through setBoolUniform, and edgeW and gridDist are single floats.
 */
#include "engine/render/filters/grid_shader.h"

#include <QMatrix4x4>

GridShader::GridShader() {
    createBuffers(2);
    setShaderPaths();
    build();
    resolveLocations();
}

void GridShader::setShaderPaths() {
    setPaths(QStringLiteral("blit.vsh"), QStringLiteral("filters/grid.fsh"));
}

void GridShader::resolveLocations() {
    inPositionLocation_ = attributeLocation("inPosition");
    inTexcoordLocation_ = attributeLocation("inTexcoord");
    mvpMatrixLocation_ = uniformLocation("mvpMatrix");
    srcTexLocation_ = uniformLocation("srcTex");
    texSizeLocation_ = uniformLocation("texSize");
    getLineLocation_ = uniformLocation("getLine");
    edgeWLocation_ = uniformLocation("edgeW");
    gridDistLocation_ = uniformLocation("gridDist");
    colorGridLocation_ = uniformLocation("colorGrid");
}

void GridShader::release() {
    // Grid binds only unit 0, so it passes 1 here; mosaic, which also binds unit 1, passes 2.
    releaseWith({inPositionLocation_, inTexcoordLocation_}, 1);
}

GridShader* GridShader::setInPosition(const float* data, int count) {
    setVertexAttribute(0, inPositionLocation_, 3, data, count);
    return this;
}

GridShader* GridShader::setInTexcoord(const float* data, int count) {
    setVertexAttribute(1, inTexcoordLocation_, 2, data, count);
    return this;
}

GridShader* GridShader::setMvpMatrix(const QMatrix4x4& matrix) {
    setMatrix(mvpMatrixLocation_, matrix);
    return this;
}

GridShader* GridShader::setSrcTex(GLuint texture) {
    setSampler(srcTexLocation_, 0, texture);
    return this;
}

GridShader* GridShader::setTexSize(float x, float y) {
    // texSize is a single two-component uniform, so both sizes go in one call, unlike mosaic's
    // separate texWidth and texHeight. Like every glUniform call, it acts only on the program in
    // use.
    glUniform2f(texSizeLocation_, x, y);
    return this;
}

GridShader* GridShader::setGetLine(bool value) {
    setBoolUniform(getLineLocation_, value);
    return this;
}

GridShader* GridShader::setEdgeW(float value) {
    glUniform1f(edgeWLocation_, value);
    return this;
}

GridShader* GridShader::setGridDist(float value) {
    glUniform1f(gridDistLocation_, value);
    return this;
}

GridShader* GridShader::setColorGrid(bool value) {
    setBoolUniform(colorGridLocation_, value);
    return this;
}
