#pragma once

#include "engine/render/programs/program.h"

class QMatrix4x4;

// Lays up to kMaxLayers layers over the picture in one pass, in place, with
// the bytes of drawing them one by one: normal layers as the copy pass with
// premultiplied source-over blending does, the other blend modes as their
// blend shader does (see layerbatch.fsh). Each program lays one sequence of
// modes, fixed when it is built.
class LayerBatchProgram : public Program {
public:
    // The most layers a program can lay: thirty-one and the picture fill the
    // thirty-two texture units of the software rasterizer.
    static constexpr int kMaxLayers = 31;
    // The most layers a batch takes in the current context: one less than its
    // texture units, at least fifteen (OpenGL 3.0 has sixteen), at most
    // kMaxLayers. Read once, with a context current.
    static int maxLayers();

    // How a layer is laid beside the blend shaders' modes 1 to 10: as works
    // of version 24 and before blend multiply, screen and linear dodge, by
    // fixed-function blending (mode 0 is the fixed-function source-over).
    static constexpr int kFixedMultiply = 11;
    static constexpr int kFixedScreen = 12;
    static constexpr int kFixedLinearDodge = 13;

    // Modes 0 to kFixedLinearDodge, bottom first; the count is clamped to
    // 1 .. kMaxLayers (the caller keeps it within maxLayers()). With
    // `fetch` the program reads the picture by framebuffer fetch (see
    // Program::framebufferFetch()), else from its texture (setPicture).
    LayerBatchProgram(const int* modes, int count, bool fetch);

    // The key of a sequence of modes: one byte a layer, then the way the
    // picture is read.
    static QByteArray keyOf(const int* modes, int count, bool fetch);
    int layerCount() const { return count_; }
    bool fetchesFramebuffer() const { return fetch_; }

    void release() override;
    void resolveLocations() override;
    void setShaderPaths() override;

    LayerBatchProgram* setInPosition(const float* data, int count);  // 3 a vertex, buffer 0
    LayerBatchProgram* setInTexcoord(const float* data, int count);  // 2 a vertex, buffer 1
    LayerBatchProgram* setMvpMatrix(const QMatrix4x4& matrix);
    // Unit 0, read where each fragment writes; not for a program that
    // fetches the framebuffer (the picture must not be bound for sampling).
    LayerBatchProgram* setPicture(GLuint texture);
    // Units 1 to layerCount(), in the order of the modes the program was
    // built for; opacities as the layers' own passes take them.
    LayerBatchProgram* setLayers(const GLuint* textures, const float* opacities);

protected:
    QByteArray editFragmentSource(const QByteArray& body) const override;

private:
    int modes_[kMaxLayers] = {};
    int count_ = 0;
    bool fetch_ = false;
    int inPositionLocation_ = -1;
    int inTexcoordLocation_ = -1;
    int mvpMatrixLocation_ = -1;
    int pictureTexLocation_ = -1;
    int layerLocations_[kMaxLayers] = {};
    int layerOpacityLocation_ = -1;
};
