/*
 * Wraps the brush shader pair. The constructor creates four vertex buffers, names brush.vsh and
 * brush.fsh, builds the program and then caches every attribute and uniform location, in that
 * order, because locations can only be queried from the built program. Each setter writes one
 * value at its cached location and returns this so that calls can be chained. The float and int
 * setters call glUniform directly, which acts on the program currently in use, so the program must
 * be bound first. The vertex streams use buffer slots 0 to 3 (position, texture coordinate,
 * texture offset, half line width), and release() hands back those four locations.
 */
#include "engine/render/brush_program.h"

#include <QMatrix4x4>

BrushProgram::BrushProgram() {
    // One buffer for each vertex stream; the stream setters address them as slots 0 to 3.
    createBuffers(4);
    setShaderPaths();
    build();
    // Must run after build(). A name the linked program lacks gets location -1, and GL silently
    // ignores uniform writes to -1, so the matching setter then has no effect.
    resolveLocations();
}

void BrushProgram::setShaderPaths() {
    setPaths(QStringLiteral("brush.vsh"), QStringLiteral("brush.fsh"));
}

void BrushProgram::resolveLocations() {
    inPositionLocation_ = attributeLocation("inPosition");
    inTexcoordLocation_ = attributeLocation("inTexcoord");
    inTexOffsetLocation_ = attributeLocation("inTexOffset");
    halfLineWidthLocation_ = attributeLocation("halfLineWidth");
    mvpMatrixLocation_ = uniformLocation("mvpMatrix");
    baseImageLocation_ = uniformLocation("baseImage");
    roundnessLocation_ = uniformLocation("roundness");
    texWidthLocation_ = uniformLocation("texWidth");
    hardnessLocation_ = uniformLocation("hardness");
    texScaleLocation_ = uniformLocation("texScale");
    useTexLocation_ = uniformLocation("useTex");
    reverseTexLocation_ = uniformLocation("reverseTex");
    useShapeLocation_ = uniformLocation("useShape");
    shapeTexLocation_ = uniformLocation("shapeTex");
    reverseShapeLocation_ = uniformLocation("reverseShape");
    contrastLocation_ = uniformLocation("contrast");
    depthLocation_ = uniformLocation("depth");
    verLocation_ = uniformLocation("ver");
    pixelPenLocation_ = uniformLocation("pixelPen");
    shapeColorLocation_ = uniformLocation("shapeColor");
    isSquareLocation_ = uniformLocation("isSquare");
    rgbToAlphaLocation_ = uniformLocation("rgbToAlpha");
    brushColorLocation_ = uniformLocation("brushColor");
    hollowValLocation_ = uniformLocation("hollowVal");
}

void BrushProgram::release() {
    // These are the same four locations that the stream setters bind.
    releaseWith(
        {inPositionLocation_, inTexcoordLocation_, inTexOffsetLocation_, halfLineWidthLocation_},
        2);
}

BrushProgram* BrushProgram::setInPosition(const float* data, int count) {
    // Slot 0, three floats per vertex; in the dab placer's layout the third float is the dab's
    // flow.
    setVertexAttribute(0, inPositionLocation_, 3, data, count);
    return this;
}

BrushProgram* BrushProgram::setInTexcoord(const float* data, int count) {
    // Slot 1, two floats per vertex: the corner's texture coordinate.
    setVertexAttribute(1, inTexcoordLocation_, 2, data, count);
    return this;
}

BrushProgram* BrushProgram::setInTexOffset(const float* data, int count) {
    // Slot 2, one float per vertex; the dab placer repeats one value across all six vertices of a
    // dab.
    setVertexAttribute(2, inTexOffsetLocation_, 1, data, count);
    return this;
}

BrushProgram* BrushProgram::setHalfLineWidth(const float* data, int count) {
    // Slot 3, one float per vertex, repeated per dab in the same way as the texture offset.
    setVertexAttribute(3, halfLineWidthLocation_, 1, data, count);
    return this;
}

BrushProgram* BrushProgram::setMvpMatrix(const QMatrix4x4& matrix) {
    setMatrix(mvpMatrixLocation_, matrix);
    return this;
}

BrushProgram* BrushProgram::setBaseImage(GLuint texture) {
    // The base image uses texture unit 0 and the shape image uses unit 1, so both samplers can be
    // bound at once.
    setSampler(baseImageLocation_, 0, texture);
    return this;
}

BrushProgram* BrushProgram::setRoundness(float value) {
    // glUniform1f writes to the program in use, so this program must be bound before any of these
    // float setters is called.
    glUniform1f(roundnessLocation_, value);
    return this;
}

BrushProgram* BrushProgram::setTexWidth(float value) {
    glUniform1f(texWidthLocation_, value);
    return this;
}

BrushProgram* BrushProgram::setHardness(float value) {
    glUniform1f(hardnessLocation_, value);
    return this;
}

BrushProgram* BrushProgram::setTexScale(float value) {
    glUniform1f(texScaleLocation_, value);
    return this;
}

BrushProgram* BrushProgram::setUseTex(bool value) {
    setBoolUniform(useTexLocation_, value);
    return this;
}

BrushProgram* BrushProgram::setReverseTex(bool value) {
    setBoolUniform(reverseTexLocation_, value);
    return this;
}

BrushProgram* BrushProgram::setUseShape(bool value) {
    setBoolUniform(useShapeLocation_, value);
    return this;
}

BrushProgram* BrushProgram::setShapeTex(GLuint texture) {
    setSampler(shapeTexLocation_, 1, texture);
    return this;
}

BrushProgram* BrushProgram::setReverseShape(bool value) {
    setBoolUniform(reverseShapeLocation_, value);
    return this;
}

BrushProgram* BrushProgram::setContrast(float value) {
    glUniform1f(contrastLocation_, value);
    return this;
}

BrushProgram* BrushProgram::setDepth(float value) {
    glUniform1f(depthLocation_, value);
    return this;
}

BrushProgram* BrushProgram::setVer(int value) {
    // Sent as an integer, unlike the float uniforms, so the shader can compare versions exactly.
    glUniform1i(verLocation_, value);
    return this;
}

BrushProgram* BrushProgram::setPixelPen(bool value) {
    setBoolUniform(pixelPenLocation_, value);
    return this;
}

BrushProgram* BrushProgram::setShapeColor(bool value) {
    setBoolUniform(shapeColorLocation_, value);
    return this;
}

BrushProgram* BrushProgram::setIsSquare(bool value) {
    setBoolUniform(isSquareLocation_, value);
    return this;
}

BrushProgram* BrushProgram::setRgbToAlpha(bool value) {
    setBoolUniform(rgbToAlphaLocation_, value);
    return this;
}

BrushProgram* BrushProgram::setBrushColor(const float* rgba) {
    setColorUniform(brushColorLocation_, rgba);
    return this;
}

BrushProgram* BrushProgram::setHollowVal(float value) {
    glUniform1f(hollowValLocation_, value);
    return this;
}
