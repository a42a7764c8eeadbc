/*
 * Builds one of two shader pairs for drawing a single texture, then feeds the built program its
 * vertices, matrix, texture and flags. The constructor sets the shader files, builds, and looks up
 * the location of each input once. Each setter writes one input at its stored location and returns
 * the program, so calls can be chained. copyCovers lets a caller decide from a draw's inputs
 * whether the copy variant can stand in for the full one.
 */
#include "engine/render/programs/blit_program.h"

#include <QMatrix4x4>

// The order matters: the paths must be set before build(), and locations can only be looked up by
// name in the built program, so resolveLocations() comes last.
BlitProgram::BlitProgram(Variant variant) : variant_(variant) {
    createBuffers(2);
    setShaderPaths();
    build();
    resolveLocations();
}

// Example: blitType 0 with no bottom color, needAA, scal 0.5 and a 100 by 100 source averages, so
// this returns false. The same inputs with scal 1.0 do not average and return true. A source under
// 1 pixel wide never averages.
bool BlitProgram::copyCovers(int blitType, bool useBotColor, bool needAA, float scal,
                             bool needBorderAA, float srcWidth, float srcHeight) {
    // blit.fsh averages only when all of its averaging conditions hold, and
    // converts only for blit types 1 and 2.
    const bool averages =
        needAA && scal > 0.0f && scal < 1.0f && srcWidth >= 1.0f && srcHeight >= 1.0f;
    return blitType != 1 && blitType != 2 && !useBotColor && !needBorderAA && !averages;
}

void BlitProgram::setShaderPaths() {
    // Both variants share blit.vsh and differ only in the fragment shader, so the vertex inputs
    // and their buffers are the same for either.
    setPaths(QStringLiteral("blit.vsh"), variant_ == Variant::Copy ? QStringLiteral("blitcopy.fsh")
                                                                   : QStringLiteral("blit.fsh"));
}

void BlitProgram::resolveLocations() {
    // The copy shader reads only the image and the opacity; the others are
    // not in it (location -1), so their setters have nothing to set.
    inPositionLocation_ = attributeLocation("inPosition");
    inTexcoordLocation_ = attributeLocation("inTexcoord");
    mvpMatrixLocation_ = uniformLocation("mvpMatrix");
    srcImageLocation_ = uniformLocation("srcImage");
    opacityLocation_ = uniformLocation("opacity");
    blitTypeLocation_ = uniformLocation("blitType");
    botColorLocation_ = uniformLocation("botColor");
    useBotColorLocation_ = uniformLocation("useBotColor");
    needAALocation_ = uniformLocation("needAA");
    scalLocation_ = uniformLocation("scal");
    borderAAColorLocation_ = uniformLocation("borderAAColor");
    needBorderAALocation_ = uniformLocation("needBorderAA");
    srcImgSizeLocation_ = uniformLocation("srcImgSize");
    highQualityLocation_ = uniformLocation("highQuality");
}

void BlitProgram::release() {
    // Only the two vertex attributes are handed to releaseWith; uniform values stay stored in the
    // program object between draws.
    releaseWith({inPositionLocation_, inTexcoordLocation_}, 2);
}

BlitProgram* BlitProgram::setInPosition(const float* data, int count) {
    setVertexAttribute(0, inPositionLocation_, 3, data, count);
    return this;
}

BlitProgram* BlitProgram::setInTexcoord(const float* data, int count) {
    setVertexAttribute(1, inTexcoordLocation_, 2, data, count);
    return this;
}

BlitProgram* BlitProgram::setMvpMatrix(const QMatrix4x4& matrix) {
    setMatrix(mvpMatrixLocation_, matrix);
    return this;
}

BlitProgram* BlitProgram::setSrcImage(GLuint texture) {
    setSampler(srcImageLocation_, 0, texture);
    return this;
}

BlitProgram* BlitProgram::setOpacity(float value) {
    // A raw glUniform call writes to whichever program is current, so this program must be in use
    // when it is called.
    glUniform1f(opacityLocation_, value);
    return this;
}

BlitProgram* BlitProgram::setBlitType(int value) {
    // In the copy variant this location is -1, and GL ignores uniform writes to -1, so the write
    // has no effect there.
    glUniform1i(blitTypeLocation_, value);
    return this;
}

BlitProgram* BlitProgram::setBotColor(const float* rgba) {
    setColorUniform(botColorLocation_, rgba);
    return this;
}

BlitProgram* BlitProgram::setUseBotColor(bool value) {
    setBoolUniform(useBotColorLocation_, value);
    return this;
}

BlitProgram* BlitProgram::setNeedAA(bool value) {
    setBoolUniform(needAALocation_, value);
    return this;
}

BlitProgram* BlitProgram::setScal(float value) {
    glUniform1f(scalLocation_, value);
    return this;
}

BlitProgram* BlitProgram::setBorderAAColor(const float* rgba) {
    setColorUniform(borderAAColorLocation_, rgba);
    return this;
}

BlitProgram* BlitProgram::setNeedBorderAA(bool value) {
    setBoolUniform(needBorderAALocation_, value);
    return this;
}

BlitProgram* BlitProgram::setSrcImgSize(float x, float y) {
    // Width then height, both in floats; in the copy variant this location is also -1.
    glUniform2f(srcImgSizeLocation_, x, y);
    return this;
}

BlitProgram* BlitProgram::setHighQuality(bool value) {
    setBoolUniform(highQualityLocation_, value);
    return this;
}
