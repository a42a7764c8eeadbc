#pragma once

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>
#include <QVector>
#include <memory>

// A desktop GL 3.0 compatibility context made current on an offscreen surface,
// as the canvas has one: rendering classes need nothing more.
class GlFixture {
public:
    bool create() {
        QSurfaceFormat format;
        format.setVersion(3, 0);
        format.setProfile(QSurfaceFormat::CompatibilityProfile);
        format.setOption(QSurfaceFormat::DeprecatedFunctions);
        format.setAlphaBufferSize(8);
        context_ = std::make_unique<QOpenGLContext>();
        context_->setFormat(format);
        if (!context_->create()) {
            return false;
        }
        surface_ = std::make_unique<QOffscreenSurface>();
        surface_->setFormat(context_->format());
        surface_->create();
        return context_->makeCurrent(surface_.get());
    }
    void destroy() {
        if (context_) {
            context_->doneCurrent();
        }
        context_.reset();
        surface_.reset();
    }
    QOpenGLFunctions* gl() { return context_->functions(); }

    // RGBA bytes of a texture region, GL row order (bottom row first).
    QVector<uchar> readTexture(GLuint texture, int x, int y, int w, int h) {
        QOpenGLFunctions* f = gl();
        GLuint fbo = 0;
        f->glGenFramebuffers(1, &fbo);
        f->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        QVector<uchar> pixels(w * h * 4);
        f->glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        f->glBindFramebuffer(GL_FRAMEBUFFER, context_->defaultFramebufferObject());
        f->glDeleteFramebuffers(1, &fbo);
        return pixels;
    }

private:
    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOffscreenSurface> surface_;
};
