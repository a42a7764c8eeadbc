#pragma once

#include <QOpenGLFunctions>

// The one place that binds a texture's framebuffer as a draw target.
//
// Mesa's software rasterizer flushes its queued scene and synchronises all its
// threads whenever the bound framebuffer or its attachment changes, whatever
// little was drawn. Draws that follow each other into the same target (the
// dab passes of a stroke, one per input event) therefore bind through here:
// a target that is still bound with the same texture attached is used as it
// is, without a GL call. The binding is read back from GL rather than
// remembered, so framebuffers bound directly elsewhere are never mistaken
// for the cached one.
//
// A pass that may be followed by more draws into its target ends with
// `keep()` and leaves the target bound; every other pass ends with
// `bindDefault()`, which also ends a kept binding. Code that relies on the
// default framebuffer being bound after a kept pass calls `bindDefault()`.
// Needs a current context; GUI thread only.
class FramebufferBinding {
public:
    // Binds `framebuffer` (the context's default one when 0) with `texture`
    // attached to colour attachment 0, unless exactly that is bound already.
    // False, with the default framebuffer bound again, when it is not complete.
    static bool bind(QOpenGLFunctions* gl, GLuint framebuffer, GLuint texture);
    // Detaches the bound target's texture and binds the context's default
    // framebuffer; nothing when the default one is bound already. A program
    // kept bound by the last pass is released first (Program::releaseKept).
    static void bindDefault(QOpenGLFunctions* gl);
    // The context's default framebuffer (0 without a current context).
    static GLuint defaultFramebuffer();
    // True when `framebuffer` is bound with `texture` on colour attachment 0.
    static bool isBound(QOpenGLFunctions* gl, GLuint framebuffer, GLuint texture);
};
