/*
 * Finds the texture barrier entry point of the current GL context and caches it per thread, so
 * available and issue share one lookup that reruns only when the thread's current context changes.
 * Desktop GL 4.5 or the ARB extension gives glTextureBarrier, otherwise the NV extension gives
 * glTextureBarrierNV.
 */
#include "engine/render/texture_barrier.h"

#include <QOpenGLContext>

namespace texture_barrier {
namespace {

using BarrierFn = void (*)();

// Looked up once per context: the last context asked on this thread and
// its entry point.
BarrierFn lookUp() {
    thread_local QOpenGLContext* last = nullptr;
    thread_local BarrierFn fn = nullptr;
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context) {
        return nullptr;
    }
    if (context != last) {
        last = context;
        // Cleared first, so a context without the barrier never keeps the previous context's
        // pointer.
        fn = nullptr;
        const QSurfaceFormat format = context->format();
        const bool core =
            !context->isOpenGLES() && (format.majorVersion() > 4 ||
                                       (format.majorVersion() == 4 && format.minorVersion() >= 5));
        if (core || context->hasExtension(QByteArrayLiteral("GL_ARB_texture_barrier"))) {
            fn = reinterpret_cast<BarrierFn>(context->getProcAddress("glTextureBarrier"));
        }
        // Tried only when the core or ARB lookup found nothing.
        if (!fn && context->hasExtension(QByteArrayLiteral("GL_NV_texture_barrier"))) {
            fn = reinterpret_cast<BarrierFn>(context->getProcAddress("glTextureBarrierNV"));
        }
    }
    return fn;
}

}  // namespace

bool available() {
    return lookUp() != nullptr;
}

void issue() {
    if (BarrierFn fn = lookUp()) {
        fn();
    }
}

}  // namespace texture_barrier
