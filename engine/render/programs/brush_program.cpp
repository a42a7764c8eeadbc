/*
 * Builds a brush program in one of three variants that share a single set of setters. Full reads
 * position, texture coordinate, texture offset and half line width from four buffers and takes two
 * textures. Plain reads only position and half line width. Quad reads each dab's four corners from
 * one four-float attribute and draws them through an index buffer the program owns. For Quad, a
 * caller fills the corners with setDabCorners or streamDabCorners, then calls drawQuads, which
 * grows and binds that index buffer; release() unbinds it.
 */
#include "engine/render/programs/brush_program.h"

#include <QMatrix4x4>
#include <algorithm>
#include <vector>

BrushProgram::BrushProgram(Variant variant) : variant_(variant) {
    // Quad needs only buffer 0, for inDab. The other variants get four buffers: 0 for position, 1
    // for texture coordinate, 2 for texture offset and 3 for half line width.
    createBuffers(variant == Variant::Quad ? 1 : 4);
    setShaderPaths();
    build();
    resolveLocations();
}

BrushProgram::~BrushProgram() {
    // The index buffer exists only once reserveQuadIndices has run, so a Plain or Full program has
    // nothing to delete.
    if (quadIndices_) {
        glDeleteBuffers(1, &quadIndices_);
    }
}

// Example: no shape and no texture with hollowVal 0 gives true, while hollowVal 0.2 gives false. A
// NaN hollowVal is not above 0, so it also gives true.
bool BrushProgram::plainCovers(bool useShape, bool useTex, float hollowVal) {
    // brush.fsh takes its hollow branch only for a value above 0.
    return !useShape && !useTex && !(hollowVal > 0.0f);
}

void BrushProgram::setShaderPaths() {
    // Plain and Quad share brushplain.fsh and differ only in how their vertex shader reads its
    // inputs.
    if (variant_ == Variant::Plain) {
        setPaths(QStringLiteral("brushplain.vsh"), QStringLiteral("brushplain.fsh"));
    } else if (variant_ == Variant::Quad) {
        setPaths(QStringLiteral("brushquad.vsh"), QStringLiteral("brushplain.fsh"));
    } else {
        setPaths(QStringLiteral("brush.vsh"), QStringLiteral("brush.fsh"));
    }
}

void BrushProgram::resolveLocations() {
    // The plain shaders read no grain, shape, hollow or texture coordinate
    // inputs: they are not looked up (location -1), so their setters have
    // nothing to set.
    // The quad shaders read all their vertex inputs from one attribute.
    const bool full = variant_ == Variant::Full;
    const bool quad = variant_ == Variant::Quad;
    // Quad takes inDab and skips inPosition and halfLineWidth; Plain and Full take both of those
    // and never inDab.
    inDabLocation_ = quad ? attributeLocation("inDab") : -1;
    inPositionLocation_ = quad ? -1 : attributeLocation("inPosition");
    inTexcoordLocation_ = full ? attributeLocation("inTexcoord") : -1;
    inTexOffsetLocation_ = full ? attributeLocation("inTexOffset") : -1;
    halfLineWidthLocation_ = quad ? -1 : attributeLocation("halfLineWidth");
    mvpMatrixLocation_ = uniformLocation("mvpMatrix");
    baseImageLocation_ = full ? uniformLocation("baseImage") : -1;
    roundnessLocation_ = uniformLocation("roundness");
    texWidthLocation_ = full ? uniformLocation("texWidth") : -1;
    hardnessLocation_ = uniformLocation("hardness");
    texScaleLocation_ = full ? uniformLocation("texScale") : -1;
    useTexLocation_ = full ? uniformLocation("useTex") : -1;
    reverseTexLocation_ = full ? uniformLocation("reverseTex") : -1;
    useShapeLocation_ = full ? uniformLocation("useShape") : -1;
    shapeTexLocation_ = full ? uniformLocation("shapeTex") : -1;
    reverseShapeLocation_ = full ? uniformLocation("reverseShape") : -1;
    contrastLocation_ = full ? uniformLocation("contrast") : -1;
    depthLocation_ = full ? uniformLocation("depth") : -1;
    verLocation_ = full ? uniformLocation("ver") : -1;
    pixelPenLocation_ = uniformLocation("pixelPen");
    shapeColorLocation_ = full ? uniformLocation("shapeColor") : -1;
    isSquareLocation_ = uniformLocation("isSquare");
    rgbToAlphaLocation_ = full ? uniformLocation("rgbToAlpha") : -1;
    brushColorLocation_ = uniformLocation("brushColor");
    hollowValLocation_ = full ? uniformLocation("hollowVal") : -1;
}

void BrushProgram::release() {
    // The index buffer is bound into the vertex array state the other passes share, so Quad
    // unbinds it on release rather than leaving it there.
    if (variant_ == Variant::Quad) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    releaseWith({inDabLocation_, inPositionLocation_, inTexcoordLocation_, inTexOffsetLocation_,
                 halfLineWidthLocation_},
                2);
}

BrushProgram* BrushProgram::setDabCorners(const float* data, int quadCount) {
    // Four corners of four floats each make 16 floats a quad. For example, 3 quads pass 48 floats,
    // which is 12 vertices.
    setVertexAttribute(0, inDabLocation_, 4, data, quadCount * 16);
    return this;
}

BrushProgram* BrushProgram::streamDabCorners(const float* data, int quadCount) {
    streamVertexAttribute(0, inDabLocation_, 4, data, quadCount * 16);
    return this;
}

void BrushProgram::reserveQuadIndices(int quadCount) {
    // When a buffer already holds enough quads, it only needs binding, because the indices depend
    // on nothing but the quad number. A quadCount of 0 or below also takes this path once a buffer
    // exists.
    if (quadIndices_ && quadIndexCapacity_ >= quadCount) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices_);
        return;
    }
    // Capacity starts at 1024 or the current size and doubles until it fits. From empty, 3000
    // quads give 1024, 2048, then 4096, which is 24576 indices.
    int capacity = std::max(quadIndexCapacity_, 1024);
    while (capacity < quadCount) {
        capacity *= 2;
    }
    // Dab q's corners are vertices 4q .. 4q + 3 (TL, BL, TR, BR); its
    // triangles are the plain program's, (TL, BL, TR) and (TR, BL, BR).
    std::vector<GLuint> indices(size_t(capacity) * 6);
    // Example: quad 1 has v = 4, giving the indices 4, 5, 6, 6, 5, 7.
    for (size_t q = 0; q < size_t(capacity); ++q) {
        const GLuint v = GLuint(q * 4);
        GLuint* i = &indices[q * 6];
        i[0] = v;
        i[1] = v + 1;
        i[2] = v + 2;
        i[3] = v + 2;
        i[4] = v + 1;
        i[5] = v + 3;
    }
    if (!quadIndices_) {
        // The buffer is generated once and then refilled whole on growth; its capacity never
        // shrinks.
        glGenBuffers(1, &quadIndices_);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLuint)),
                 indices.data(), GL_STATIC_DRAW);
    quadIndexCapacity_ = capacity;
}

void BrushProgram::drawQuads(int quadCount) {
    // Plain and Full draw no quads here, and a count below 1 draws nothing.
    if (variant_ != Variant::Quad || quadCount < 1) {
        return;
    }
    // Bound for every draw: the index buffer belongs to the vertex array state
    // the other passes share.
    reserveQuadIndices(quadCount);
    // Example: 2 quads use vertices 0 to 7 and the first 12 indices. The rest of a larger buffer
    // is left unread.
    glDrawRangeElements(GL_TRIANGLES, 0, GLuint(quadCount * 4 - 1), quadCount * 6, GL_UNSIGNED_INT,
                        nullptr);
}

BrushProgram* BrushProgram::setInPosition(const float* data, int count) {
    // In Quad this location is -1, and buffer 0 holds inDab there instead.
    setVertexAttribute(0, inPositionLocation_, 3, data, count);
    return this;
}

BrushProgram* BrushProgram::streamInPosition(const float* data, int count) {
    streamVertexAttribute(0, inPositionLocation_, 3, data, count);
    return this;
}

BrushProgram* BrushProgram::streamHalfLineWidth(const float* data, int count) {
    // Half line width uses buffer 3 with 1 float a vertex, in both the set and stream forms.
    streamVertexAttribute(3, halfLineWidthLocation_, 1, data, count);
    return this;
}

BrushProgram* BrushProgram::setInTexcoord(const float* data, int count) {
    setVertexAttribute(1, inTexcoordLocation_, 2, data, count);
    return this;
}

BrushProgram* BrushProgram::setInTexOffset(const float* data, int count) {
    // The texture offset is 1 float a vertex on buffer 2, which only Full looks up.
    setVertexAttribute(2, inTexOffsetLocation_, 1, data, count);
    return this;
}

BrushProgram* BrushProgram::setHalfLineWidth(const float* data, int count) {
    setVertexAttribute(3, halfLineWidthLocation_, 1, data, count);
    return this;
}

BrushProgram* BrushProgram::setMvpMatrix(const QMatrix4x4& matrix) {
    setMatrix(mvpMatrixLocation_, matrix);
    return this;
}

BrushProgram* BrushProgram::setBaseImage(GLuint texture) {
    // baseImage uses unit 0 and shapeTex uses unit 1, so both can be bound together for one draw.
    setSampler(baseImageLocation_, 0, texture);
    return this;
}

BrushProgram* BrushProgram::setRoundness(float value) {
    // Raw glUniform calls go to the current program, so this program must be in use. For uniforms
    // that a variant leaves at -1, GL ignores the write.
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
    // ver is an integer uniform, so it is written with glUniform1i.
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
