#pragma once

// The texture barrier (GL 4.5, ARB_texture_barrier, NV_texture_barrier):
// after it, a draw may sample the texture attached as its own colour buffer
// and see what earlier draws wrote there, provided each fragment reads only
// the texel it writes. It lets a blend pass read the picture it blends into
// instead of going through a scratch texture and a copy back, which on the
// software rasterizer costs two render passes and two waits per layer.
namespace texture_barrier {

// Whether the current context offers the barrier.
bool available();
// Issues the barrier on the current context; nothing without one.
void issue();

}  // namespace texture_barrier
