/*
 * Wraps the film-grain GL program. The constructor builds it from the shared blit vertex shader
 * and the grain fragment shader, then caches its input locations. Chained setters then supply the
 * quad, the matrix, the source texture and the strength before each draw.
 */
#include "engine/render/filters/grain_shader.h"

#include <QMatrix4x4>

GrainShader::GrainShader() {
    // The paths are set before build, and the locations are looked up after it, so every lookup
    // runs against a built program.
    createBuffers(2);
    setShaderPaths();
    build();
    resolveLocations();
}

void GrainShader::setShaderPaths() {
    setPaths(QStringLiteral("blit.vsh"), QStringLiteral("filters/grain.fsh"));
}

void GrainShader::resolveLocations() {
    inPositionLocation_ = attributeLocation("inPosition");
    inTexcoordLocation_ = attributeLocation("inTexcoord");
    mvpMatrixLocation_ = uniformLocation("mvpMatrix");
    srcTexLocation_ = uniformLocation("srcTex");
    strenLocation_ = uniformLocation("stren");
}

void GrainShader::release() {
    releaseWith({inPositionLocation_, inTexcoordLocation_}, 1);
}

GrainShader* GrainShader::setInPosition(const float* data, int count) {
    setVertexAttribute(0, inPositionLocation_, 3, data, count);
    return this;
}

GrainShader* GrainShader::setInTexcoord(const float* data, int count) {
    setVertexAttribute(1, inTexcoordLocation_, 2, data, count);
    return this;
}

GrainShader* GrainShader::setMvpMatrix(const QMatrix4x4& matrix) {
    setMatrix(mvpMatrixLocation_, matrix);
    return this;
}

GrainShader* GrainShader::setSrcTex(GLuint texture) {
    setSampler(srcTexLocation_, 0, texture);
    return this;
}

GrainShader* GrainShader::setStren(float value) {
    // glUniform1f writes to the program currently in use, so bind this program first; GL ignores a
    // write to location -1, which is what the fields hold before lookup.
    glUniform1f(strenLocation_, value);
    return this;
}
