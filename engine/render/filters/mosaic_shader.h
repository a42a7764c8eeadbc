#pragma once

#include "engine/render/programs/program.h"

class QMatrix4x4;

// Mosaic (filter type 5).
// Fragment shader "filters/mosaic.fsh" over the shared "blit.vsh"; the source
// image is read from texture unit 0, the cell means (cellPass off) from unit 1.
class MosaicShader : public Program {
public:
    MosaicShader();

    void release() override;
    void resolveLocations() override;
    void setShaderPaths() override;

    MosaicShader* setInPosition(const float* data, int count);  // 3 a vertex, buffer 0
    MosaicShader* setInTexcoord(const float* data, int count);  // 2 a vertex, buffer 1
    MosaicShader* setMvpMatrix(const QMatrix4x4& matrix);
    MosaicShader* setSrcTex(GLuint texture);  // unit 0
    MosaicShader* setRecSize(float value);
    MosaicShader* setTexWidth(float value);
    MosaicShader* setTexHeight(float value);
    // On: the pass writes one mean per cell; off: it fills the picture from
    // the cell texture.
    MosaicShader* setCellPass(bool value);
    MosaicShader* setCellTex(GLuint texture);  // unit 1

private:
    int inPositionLocation_ = -1;
    int inTexcoordLocation_ = -1;
    int mvpMatrixLocation_ = -1;
    int srcTexLocation_ = -1;
    int recSizeLocation_ = -1;
    int texWidthLocation_ = -1;
    int texHeightLocation_ = -1;
    int cellPassLocation_ = -1;
    int cellTexLocation_ = -1;
};
