#pragma once

// The state of one LayerCompositor::compose call, of the clip group open in
// its layer loop and of the picture kept below the current layer, shared by
// the compositor's source files.

#include <QList>
#include <QMatrix4x4>
#include <memory>
#include <vector>

#include "engine/canvas/compose/layer_compositor.h"
#include "engine/render/int_rect.h"
#include "engine/render/render_texture.h"

class Brush;
class Layer;
class PaintSurface;
struct CanvasMemberTable;
struct MemberPaintState;

// The values of one compose call.
struct LayerCompositor::ComposeCall {
    CanvasMemberTable* ctx = nullptr;
    Layer* target = nullptr;
    float scal = 1.0f;
    QMatrix4x4 targetMatrix;
    bool nearest = true;
    bool needAA = false;
    int blitType = 0;
    bool lastStroking = false;

    // The pass in progress.
    float positions[18] = {};
    float texCoords[12] = {};
    float canvasPositions[18] = {};
    IntRect rect;
    PaintSurface* composite = nullptr;
    MemberPaintState* state = nullptr;
    int key = 0;
    bool selection = false;
    int mode = 0;
    const Brush* brush = nullptr;
    Layer* current = nullptr;
    bool stroking = false;
    bool transformPreview = false;
    bool filterPreview = false;
    float strokeAlpha = 1.0f;
};

// The clip group open in the layer loop.
struct LayerCompositor::GroupState {
    Layer* base = nullptr;
    bool baseVisible = false;
    float baseOpacity = 1.0f;
    bool scratchUsed = false;
};

// The picture below the current layer (layer_compositor_cache.cpp): the
// texture, the state it was built from and the rectangles it holds.
struct LayerCompositor::BelowCache {
    std::unique_ptr<RenderTexture> texture;
    GLuint readFramebuffer = 0;
    std::vector<quint64> signature;
    QList<IntRect> valid;
};
