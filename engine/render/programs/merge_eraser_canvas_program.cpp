/*
 * Connects mergeEraserCanvas.fsh, drawn through the shared blit vertex shader, to positions and
 * texture coordinates in buffers 0 and 1, to three textures on units 0 to 2, to the boolean
 * uniform useAaTex and to a float opacity. It is constructed like the other programs: buffers,
 * paths, build, then locations.
 */
#include "engine/render/programs/merge_eraser_canvas_program.h"

#include <QMatrix4x4>

MergeEraserCanvasProgram::MergeEraserCanvasProgram() {
    createBuffers(2);
    setShaderPaths();
    build();
    resolveLocations();
}

void MergeEraserCanvasProgram::setShaderPaths() {
    setPaths(QStringLiteral("blit.vsh"), QStringLiteral("mergeEraserCanvas.fsh"));
}

void MergeEraserCanvasProgram::resolveLocations() {
    inPositionLocation_ = attributeLocation("inPosition");
    inTexcoordLocation_ = attributeLocation("inTexcoord");
    mvpMatrixLocation_ = uniformLocation("mvpMatrix");
    mTexLocation_ = uniformLocation("mTex");
    maskLocation_ = uniformLocation("mask");
    aaTexLocation_ = uniformLocation("aaTex");
    useAaTexLocation_ = uniformLocation("useAaTex");
    brushOpacityLocation_ = uniformLocation("brushOpacity");
}

void MergeEraserCanvasProgram::release() {
    // Three is the number of units bound by setMTex, setMask and setAaTex (0, 1 and 2).
    releaseWith({inPositionLocation_, inTexcoordLocation_}, 3);
}

MergeEraserCanvasProgram* MergeEraserCanvasProgram::setInPosition(const float* data, int count) {
    setVertexAttribute(0, inPositionLocation_, 3, data, count);
    return this;
}

MergeEraserCanvasProgram* MergeEraserCanvasProgram::setInTexcoord(const float* data, int count) {
    setVertexAttribute(1, inTexcoordLocation_, 2, data, count);
    return this;
}

MergeEraserCanvasProgram* MergeEraserCanvasProgram::setMvpMatrix(const QMatrix4x4& matrix) {
    setMatrix(mvpMatrixLocation_, matrix);
    return this;
}

MergeEraserCanvasProgram* MergeEraserCanvasProgram::setMTex(GLuint texture) {
    setSampler(mTexLocation_, 0, texture);
    return this;
}

MergeEraserCanvasProgram* MergeEraserCanvasProgram::setMask(GLuint texture) {
    setSampler(maskLocation_, 1, texture);
    return this;
}

MergeEraserCanvasProgram* MergeEraserCanvasProgram::setAaTex(GLuint texture) {
    setSampler(aaTexLocation_, 2, texture);
    return this;
}

MergeEraserCanvasProgram* MergeEraserCanvasProgram::setUseAaTex(bool value) {
    // Bools go through the Program helper rather than a raw glUniform call.
    setBoolUniform(useAaTexLocation_, value);
    return this;
}

MergeEraserCanvasProgram* MergeEraserCanvasProgram::setBrushOpacity(float value) {
    // glUniform1f writes to the program in use, so the opacity must be set while this program is
    // bound.
    glUniform1f(brushOpacityLocation_, value);
    return this;
}
