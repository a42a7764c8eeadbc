#pragma once

#include <QMap>
#include <memory>

#include "engine/render/int_rect.h"

class DeformationController;
class GifFrameData;
class Layer;
class MirrorController;
class PaintSurface;
class RenderTexture;
class TiledTexture;
struct MemberNameTag;
struct MemberPaintState;

// The canvas's members and, at the same time, the composition context that
// LayerCompositor::compose reads every frame: the paint states by member
// key, the name tags by user id, the shared scratch surfaces, the canvas
// layer and tile cache, and the parameters of this frame. Owned by the
// canvas widget; GUI thread only.
struct CanvasMemberTable {
    CanvasMemberTable();
    ~CanvasMemberTable();
    CanvasMemberTable(const CanvasMemberTable&) = delete;
    CanvasMemberTable& operator=(const CanvasMemberTable&) = delete;

    MemberPaintState* state(int key) const { return states.value(key, nullptr); }

    // Deletes every paint state, every name tag, the tile cache and the
    // symmetry guide (the canvas context current).
    void free();

    QMap<int, MemberPaintState*> states;    // owned
    QMap<int, MemberNameTag*> nameTags;     // owned, by user id
    PaintSurface* sharedSurface = nullptr;  // the widget's merge surface: clip-group scratch
    PaintSurface* blendSurface = nullptr;   // blend-mode scratch, works above version 24
    Layer* canvasLayer = nullptr;
    TiledTexture* tileCache = nullptr;  // owned
    int operationState = 0;
    bool transformAsNewLayer = false;
    quint32 bgColor = 0xFFFFFFFFu;
    bool bgVisible = true;
    float strokeOpacity = 1.0f;
    int targetWidth = 0;  // device pixels
    int targetHeight = 0;
    bool targetIsCanvasSize = true;
    int canvasWidth = 0;
    int canvasHeight = 0;
    int viewportWidth = 0;  // widget size x device pixel ratio
    int viewportHeight = 0;
    DeformationController* deformation = nullptr;
    bool handleDragA = false;
    bool handleDragB = false;
    Layer* transformLayer = nullptr;
    // The texture under transform; when set it is drawn instead of
    // transformLayer's (a placed picture or lifted pixels have no layer).
    RenderTexture* transformTexture = nullptr;
    IntRect transformBounds;
    bool inTeamRoom = false;
    bool separateView = false;
    const GifFrameData* renderFrame = nullptr;
    Layer* targetLayer = nullptr;
    bool onionSkinOn = false;
    float onionSkinOpacity = 0.0f;
    int localMemberKey = 0;
    bool offscreenFrame = false;
    int flipTexCoords = 0;
    int exportBlitType = 0;
    IntRect overlayRect;        // widget area the overlays of this frame cover
    IntRect overlayRepairRect;  // widget area to restore in the next frame
    float devicePixelRatio = 1.0f;
    MirrorController* mirror = nullptr;  // owned
};
