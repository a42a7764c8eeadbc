/*
 * Builds the eyedropper loupe program from the blit vertex shader and the pickcolor fragment
 * shader, and forwards its inputs to GL. Construction follows the base class's fixed order. Each
 * setter writes one buffer or uniform on the current program and returns this for chaining.
 */
#include "engine/render/programs/pick_color_program.h"

#include <QMatrix4x4>

PickColorProgram::PickColorProgram() {
    createBuffers(2);
    setShaderPaths();
    build();
    resolveLocations();
}

void PickColorProgram::setShaderPaths() {
    setPaths(QStringLiteral("blit.vsh"), QStringLiteral("pickcolor.fsh"));
}

void PickColorProgram::resolveLocations() {
    inPositionLocation_ = attributeLocation("inPosition");
    inTexcoordLocation_ = attributeLocation("inTexcoord");
    mvpMatrixLocation_ = uniformLocation("mvpMatrix");
    pickSizeLocation_ = uniformLocation("pickSize");
    circWLocation_ = uniformLocation("circW");
    oldColorLocation_ = uniformLocation("oldColor");
    newColorLocation_ = uniformLocation("newColor");
}

void PickColorProgram::release() {
    // Only the two attribute arrays are disabled; no texture unit is reset, because no sampler is
    // ever set.
    releaseWith({inPositionLocation_, inTexcoordLocation_}, 0);
}

PickColorProgram* PickColorProgram::setInPosition(const float* data, int count) {
    // Positions are read as 3 floats per vertex from buffer 0. count is the number of floats, not
    // vertices, so 4 vertices need count 12.
    setVertexAttribute(0, inPositionLocation_, 3, data, count);
    return this;
}

PickColorProgram* PickColorProgram::setInTexcoord(const float* data, int count) {
    setVertexAttribute(1, inTexcoordLocation_, 2, data, count);
    return this;
}

PickColorProgram* PickColorProgram::setMvpMatrix(const QMatrix4x4& matrix) {
    setMatrix(mvpMatrixLocation_, matrix);
    return this;
}

PickColorProgram* PickColorProgram::setPickSize(float value) {
    glUniform1f(pickSizeLocation_, value);
    return this;
}

PickColorProgram* PickColorProgram::setCircW(float value) {
    glUniform1f(circWLocation_, value);
    return this;
}

PickColorProgram* PickColorProgram::setOldColor(const float* rgba) {
    // Reads rgba[0] to rgba[3], so the pointer must cover four floats.
    setColorUniform(oldColorLocation_, rgba);
    return this;
}

PickColorProgram* PickColorProgram::setNewColor(const float* rgba) {
    setColorUniform(newColorLocation_, rgba);
    return this;
}
