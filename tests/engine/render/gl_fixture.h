#pragma once

#include <QOpenGLFunctions>
#include <QVector>

#include "gl_test_context.h"

// The test context plus the read-back the surface tests use.
class GlFixture : public GlTestContext {
public:
    QOpenGLFunctions* gl() { return context()->functions(); }

    // RGBA bytes of a texture region, GL row order (bottom row first).
    QVector<uchar> readTexture(GLuint texture, int x, int y, int w, int h) {
        QOpenGLFunctions* f = gl();
        GLuint fbo = 0;
        f->glGenFramebuffers(1, &fbo);
        f->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        QVector<uchar> pixels(w * h * 4);
        f->glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        f->glBindFramebuffer(GL_FRAMEBUFFER, context()->defaultFramebufferObject());
        f->glDeleteFramebuffers(1, &fbo);
        return pixels;
    }
};
