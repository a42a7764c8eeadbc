/*
 * Builds and drives the oil-paint GL program. The constructor makes two vertex buffers, names
 * blit.vsh and filters/oil.fsh, builds the program and then looks up its attribute and uniform
 * locations, in that order. Each setter returns the shader, so calls can be chained per draw. The
 * fragment source is compiled with defines taken from the constructor's arguments.
 */
#include "engine/render/filters/oil_shader.h"

#include <QMatrix4x4>

OilShader::OilShader(bool byTexel, int radius) : byTexel_(byTexel), radius_(radius) {
    createBuffers(2);
    setShaderPaths();
    build();
    resolveLocations();
}

void OilShader::setShaderPaths() {
    setPaths(QStringLiteral("blit.vsh"), QStringLiteral("filters/oil.fsh"));
}

// The defines go before the shader body so its code sees them. byTexel true with radius 5 puts the
// BY_TEXEL define first and then FIXED_RADIUS 5, while a radius below 1 adds no radius define.
QByteArray OilShader::editFragmentSource(const QByteArray& body) const {
    QByteArray defines;
    if (byTexel_) {
        defines += "#define BY_TEXEL\n";
    }
    if (radius_ >= 1) {
        defines += "#define FIXED_RADIUS " + QByteArray::number(radius_) + "\n";
    }
    return defines + body;
}

void OilShader::resolveLocations() {
    inPositionLocation_ = attributeLocation("inPosition");
    inTexcoordLocation_ = attributeLocation("inTexcoord");
    mvpMatrixLocation_ = uniformLocation("mvpMatrix");
    srcTexLocation_ = uniformLocation("srcTex");
    strenLocation_ = uniformLocation("stren");
    texsizeLocation_ = uniformLocation("texsize");
}

void OilShader::release() {
    releaseWith({inPositionLocation_, inTexcoordLocation_}, 1);
}

OilShader* OilShader::setInPosition(const float* data, int count) {
    setVertexAttribute(0, inPositionLocation_, 3, data, count);
    return this;
}

OilShader* OilShader::setInTexcoord(const float* data, int count) {
    setVertexAttribute(1, inTexcoordLocation_, 2, data, count);
    return this;
}

OilShader* OilShader::setMvpMatrix(const QMatrix4x4& matrix) {
    setMatrix(mvpMatrixLocation_, matrix);
    return this;
}

OilShader* OilShader::setSrcTex(GLuint texture) {
    setSampler(srcTexLocation_, 0, texture);
    return this;
}

OilShader* OilShader::setStren(float value) {
    // glUniform writes to the program currently in use, so this program must be bound before
    // setStren or setTexsize is called.
    glUniform1f(strenLocation_, value);
    return this;
}

OilShader* OilShader::setTexsize(float x, float y) {
    glUniform2f(texsizeLocation_, x, y);
    return this;
}
