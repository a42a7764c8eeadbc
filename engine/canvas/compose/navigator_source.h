#pragma once

class Layer;
class TiledTexture;

// What the navigator draws: the tiled copy of the composed canvas and the
// layer whose texture holds the composed picture, published by the canvas
// that is set up last (replay canvases never publish) and cleared when that
// canvas releases its GL objects. Both null while no canvas has published.
// GUI thread only.
struct NavigatorSource {
    TiledTexture* tiles = nullptr;
    Layer* layer = nullptr;
    // Who published (the canvas); only it clears.
    const void* owner = nullptr;
};

NavigatorSource& navigatorSource();
