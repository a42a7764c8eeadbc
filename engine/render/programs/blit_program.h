#pragma once

#include "engine/render/programs/program.h"

class QMatrix4x4;

// Draws one texture through a matrix onto the bound target.
class BlitProgram : public Program {
public:
    enum class Variant { Full, Copy };

    explicit BlitProgram(Variant variant = Variant::Full);

    // True when the copy variant draws with these inputs (as given to the
    // program) exactly as the full one does.
    static bool copyCovers(int blitType, bool useBotColor, bool needAA, float scal,
                           bool needBorderAA, float srcWidth, float srcHeight);
    Variant variant() const { return variant_; }

    void release() override;
    void resolveLocations() override;
    void setShaderPaths() override;

    BlitProgram* setInPosition(const float* data, int count);  // 3 a vertex, buffer 0
    BlitProgram* setInTexcoord(const float* data, int count);  // 2 a vertex, buffer 1
    BlitProgram* setMvpMatrix(const QMatrix4x4& matrix);
    BlitProgram* setSrcImage(GLuint texture);  // unit 0
    BlitProgram* setOpacity(float value);
    BlitProgram* setBlitType(int value);
    BlitProgram* setBotColor(const float* rgba);
    BlitProgram* setUseBotColor(bool value);
    BlitProgram* setNeedAA(bool value);
    BlitProgram* setScal(float value);
    BlitProgram* setBorderAAColor(const float* rgba);
    BlitProgram* setNeedBorderAA(bool value);
    BlitProgram* setSrcImgSize(float x, float y);
    BlitProgram* setHighQuality(bool value);

private:
    Variant variant_;
    int inPositionLocation_ = -1;
    int inTexcoordLocation_ = -1;
    int mvpMatrixLocation_ = -1;
    int srcImageLocation_ = -1;
    int opacityLocation_ = -1;
    int blitTypeLocation_ = -1;
    int botColorLocation_ = -1;
    int useBotColorLocation_ = -1;
    int needAALocation_ = -1;
    int scalLocation_ = -1;
    int borderAAColorLocation_ = -1;
    int needBorderAALocation_ = -1;
    int srcImgSizeLocation_ = -1;
    int highQualityLocation_ = -1;
};
