#pragma once

#include "engine/render/programs/program.h"

class QMatrix4x4;

// Renders the dabs of a stroke into a stroke buffer.
//
// The plain variant is for the common dab: no shape image, no grain and no
// hollow core. It takes the same inputs (the setters of the ones its shaders
// do not read have nothing to set) and gives the same pixels for fewer
// instructions per fragment. It reads no texture coordinates: every dab's
// six vertices stand for the corners in the dab walk's order, (0,0), (0,1),
// (1,0), (1,0), (0,1), (1,1), from the first vertex of the draw on.
//
// The quad variant is the plain one drawn from four corners per dab instead of
// six vertices: one interleaved stream of (x, y, flow, half side) per corner,
// TL, BL, TR, BR (DabPlacer::CornerStream), and a fixed index buffer that
// makes the same two triangles of every dab, (TL, BL, TR) and (TR, BL, BR), in
// dab order. Its vertex stage hands the fragment stage exactly what the plain
// one does, so the pixels are the same; the rasterizer shades four vertices a
// dab instead of six.
class BrushProgram : public Program {
public:
    enum class Variant { Full, Plain, Quad };

    explicit BrushProgram(Variant variant = Variant::Full);

    // True when the plain variant draws a dab of these inputs (as given to the
    // program) exactly as the full one does.
    static bool plainCovers(bool useShape, bool useTex, float hollowVal);
    Variant variant() const { return variant_; }

    void release() override;
    void resolveLocations() override;
    void setShaderPaths() override;

    BrushProgram* setInPosition(const float* data, int count);     // 3 a vertex, buffer 0
    BrushProgram* setInTexcoord(const float* data, int count);     // 2 a vertex, buffer 1
    BrushProgram* setInTexOffset(const float* data, int count);    // 1 a vertex, buffer 2
    BrushProgram* setHalfLineWidth(const float* data, int count);  // 1 a vertex, buffer 3
    // The same uploads for a pass of the program kept bound (Program::keepBound),
    // whose attributes already read those buffers.
    BrushProgram* streamInPosition(const float* data, int count);
    BrushProgram* streamHalfLineWidth(const float* data, int count);
    // Quad variant: the corners of `quadCount` dabs, 16 floats each, buffer 0.
    BrushProgram* setDabCorners(const float* data, int quadCount);
    BrushProgram* streamDabCorners(const float* data, int quadCount);
    // Quad variant: draws the first `quadCount` dabs of the uploaded corners
    // as indexed triangles, two per dab, in dab order.
    void drawQuads(int quadCount);
    BrushProgram* setMvpMatrix(const QMatrix4x4& matrix);
    BrushProgram* setBaseImage(GLuint texture);  // unit 0
    BrushProgram* setRoundness(float value);
    BrushProgram* setTexWidth(float value);
    BrushProgram* setHardness(float value);
    BrushProgram* setTexScale(float value);
    BrushProgram* setUseTex(bool value);
    BrushProgram* setReverseTex(bool value);
    BrushProgram* setUseShape(bool value);
    BrushProgram* setShapeTex(GLuint texture);  // unit 1
    BrushProgram* setReverseShape(bool value);
    BrushProgram* setContrast(float value);
    BrushProgram* setDepth(float value);
    BrushProgram* setVer(int value);
    BrushProgram* setPixelPen(bool value);
    BrushProgram* setShapeColor(bool value);
    BrushProgram* setIsSquare(bool value);
    BrushProgram* setRgbToAlpha(bool value);
    BrushProgram* setBrushColor(const float* rgba);
    BrushProgram* setHollowVal(float value);

    ~BrushProgram() override;

private:
    // Makes the index buffer hold the indices of at least `quadCount` dabs.
    void reserveQuadIndices(int quadCount);

    Variant variant_;
    GLuint quadIndices_ = 0;
    int quadIndexCapacity_ = 0;  // dabs
    int inDabLocation_ = -1;
    int inPositionLocation_ = -1;
    int inTexcoordLocation_ = -1;
    int inTexOffsetLocation_ = -1;
    int halfLineWidthLocation_ = -1;
    int mvpMatrixLocation_ = -1;
    int baseImageLocation_ = -1;
    int roundnessLocation_ = -1;
    int texWidthLocation_ = -1;
    int hardnessLocation_ = -1;
    int texScaleLocation_ = -1;
    int useTexLocation_ = -1;
    int reverseTexLocation_ = -1;
    int useShapeLocation_ = -1;
    int shapeTexLocation_ = -1;
    int reverseShapeLocation_ = -1;
    int contrastLocation_ = -1;
    int depthLocation_ = -1;
    int verLocation_ = -1;
    int pixelPenLocation_ = -1;
    int shapeColorLocation_ = -1;
    int isSquareLocation_ = -1;
    int rgbToAlphaLocation_ = -1;
    int brushColorLocation_ = -1;
    int hollowValLocation_ = -1;
};
