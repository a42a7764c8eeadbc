#pragma once

#include <memory>

#include "engine/canvas/view/canvas_view.h"

// A canvas view showing a w x h canvas 1:1 in a widget of the same size, as
// the surfaces of that canvas see it. Needs a current context.
inline std::unique_ptr<CanvasView> canvasViewOf(int width, int height) {
    auto view = std::make_unique<CanvasView>();
    view->setSizes(width, height, width, height, 0, 0, false);
    return view;
}

// The six vertices (x, y, 0) of the rectangle's two triangles.
inline void rectQuad(float* q, float l, float t, float r, float b) {
    const float v[18] = {l, t, 0, l, b, 0, r, t, 0, r, t, 0, l, b, 0, r, b, 0};
    for (int i = 0; i < 18; ++i) {
        q[i] = v[i];
    }
}
