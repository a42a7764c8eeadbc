#pragma once

#include "engine/render/programs/program.h"

class QMatrix4x4;

// Oil painting (filter type 10).
// Fragment shader "filters/oil.fsh" over the shared "blit.vsh"; the source
// image is read from texture unit 0. Built `byTexel`, the taps are fetched
// by texel index: only for a source whose texel is the canvas pixel. Built
// with a `radius` of 1 to 10, the windows have that radius whatever stren
// says (the loops then have a fixed count, which the software rasterizer
// runs a third faster); -1 takes it from stren.
class OilShader : public Program {
public:
    explicit OilShader(bool byTexel = false, int radius = -1);

    void release() override;
    void resolveLocations() override;
    void setShaderPaths() override;

    OilShader* setInPosition(const float* data, int count);  // 3 a vertex, buffer 0
    OilShader* setInTexcoord(const float* data, int count);  // 2 a vertex, buffer 1
    OilShader* setMvpMatrix(const QMatrix4x4& matrix);
    OilShader* setSrcTex(GLuint texture);  // unit 0
    OilShader* setStren(float value);
    OilShader* setTexsize(float x, float y);

protected:
    QByteArray editFragmentSource(const QByteArray& body) const override;

private:
    bool byTexel_ = false;
    int radius_ = -1;
    int inPositionLocation_ = -1;
    int inTexcoordLocation_ = -1;
    int mvpMatrixLocation_ = -1;
    int srcTexLocation_ = -1;
    int strenLocation_ = -1;
    int texsizeLocation_ = -1;
};
