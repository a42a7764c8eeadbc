#pragma once

#include "engine/render/programs/program.h"

class QMatrix4x4;

// Draws the backdrop behind a picture: a solid colour, or a checkerboard where the
// background is hidden.
class BgShader : public Program {
public:
    BgShader();

    void release() override;
    void resolveLocations() override;
    void setShaderPaths() override;

    BgShader* setInPosition(const float* data, int count);  // 3 a vertex, buffer 0
    BgShader* setMvpMatrix(const QMatrix4x4& matrix);
    BgShader* setColor(const float* rgba);
    BgShader* setBgVisible(bool visible);  // the float uniform gets 1.0 or 0.0
    BgShader* setUnitSize(float value);
    BgShader* setColor(float red, float green, float blue, float alpha);

private:
    int inPositionLocation_ = -1;
    int mvpMatrixLocation_ = -1;
    int colorLocation_ = -1;
    int bgVisibleLocation_ = -1;
    int unitSizeLocation_ = -1;
};
