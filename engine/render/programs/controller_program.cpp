/*
 * Wires the controller shaders to four per-vertex streams and five textures, one setter for each
 * input, each returning the program so calls chain. The constructor creates the buffers, sets the
 * shader paths, builds, and only then looks up the locations. The setters fill buffers 0 to 3 and
 * units 0 to 4, and release is given the four attribute locations with a count of five units.
 */
#include "engine/render/programs/controller_program.h"

#include <QMatrix4x4>

ControllerProgram::ControllerProgram() {
    // Four buffers, one for each of the attribute setters' buffer indices 0 to 3.
    createBuffers(4);
    setShaderPaths();
    build();
    resolveLocations();
}

void ControllerProgram::setShaderPaths() {
    setPaths(QStringLiteral("controller.vsh"), QStringLiteral("controller.fsh"));
}

void ControllerProgram::resolveLocations() {
    inPositionLocation_ = attributeLocation("inPosition");
    inTexcoordLocation_ = attributeLocation("inTexcoord");
    aTexTypeLocation_ = attributeLocation("aTexType");
    aPtIndexLocation_ = attributeLocation("aPtIndex");
    mvpMatrixLocation_ = uniformLocation("mvpMatrix");
    scaTexLocation_ = uniformLocation("scaTex");
    vscaTexLocation_ = uniformLocation("vscaTex");
    hscaTexLocation_ = uniformLocation("hscaTex");
    rotTexLocation_ = uniformLocation("rotTex");
    commonTexLocation_ = uniformLocation("commonTex");
    pressIndexLocation_ = uniformLocation("pressIndex");
}

void ControllerProgram::release() {
    // Five matches units 0 to 4, which the five sampler setters bind.
    releaseWith({inPositionLocation_, inTexcoordLocation_, aTexTypeLocation_, aPtIndexLocation_},
                5);
}

ControllerProgram* ControllerProgram::setInPosition(const float* data, int count) {
    setVertexAttribute(0, inPositionLocation_, 3, data, count);
    return this;
}

ControllerProgram* ControllerProgram::setInTexcoord(const float* data, int count) {
    setVertexAttribute(1, inTexcoordLocation_, 2, data, count);
    return this;
}

ControllerProgram* ControllerProgram::setATexType(const float* data, int count) {
    setVertexAttribute(2, aTexTypeLocation_, 1, data, count);
    return this;
}

ControllerProgram* ControllerProgram::setAPtIndex(const float* data, int count) {
    setVertexAttribute(3, aPtIndexLocation_, 1, data, count);
    return this;
}

ControllerProgram* ControllerProgram::setMvpMatrix(const QMatrix4x4& matrix) {
    setMatrix(mvpMatrixLocation_, matrix);
    return this;
}

ControllerProgram* ControllerProgram::setScaTex(GLuint texture) {
    setSampler(scaTexLocation_, 0, texture);
    return this;
}

ControllerProgram* ControllerProgram::setVscaTex(GLuint texture) {
    setSampler(vscaTexLocation_, 1, texture);
    return this;
}

ControllerProgram* ControllerProgram::setHscaTex(GLuint texture) {
    setSampler(hscaTexLocation_, 2, texture);
    return this;
}

ControllerProgram* ControllerProgram::setRotTex(GLuint texture) {
    setSampler(rotTexLocation_, 3, texture);
    return this;
}

ControllerProgram* ControllerProgram::setCommonTex(GLuint texture) {
    setSampler(commonTexLocation_, 4, texture);
    return this;
}

ControllerProgram* ControllerProgram::setPressIndex(int value) {
    // glUniform1i writes to the program currently in use, so this only reaches pressIndex while
    // this program is bound; the shader receives it as an int.
    glUniform1i(pressIndexLocation_, value);
    return this;
}
