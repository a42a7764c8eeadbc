/*
 * Helpers for rendering tests that draw into textures and compare the bytes they read back.
 * GlTestContext makes a current desktop GL context on an offscreen surface, and its create() has
 * to succeed before any other helper runs, because each of them issues GL calls on whatever
 * context is current. makeTexture uploads RGBA bytes as a nearest-filtered, edge-clamped texture.
 * RenderTarget puts such a texture behind a framebuffer and reads it back. PixelGrid supplies the
 * quad, matrix and texture coordinates that put texel (x, y) under pixel (x, y). sameWithin then
 * compares the result with the expected bytes.
 */
#pragma once

#include <QDir>
#include <QImage>
#include <QMatrix4x4>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QRegularExpression>
#include <QSurfaceFormat>
#include <QVector>
#include <cstdlib>
#include <memory>

// A current desktop OpenGL 3.0 compatibility context on an offscreen surface,
// as the program asks for it (the default vertex array only exists there).
class GlTestContext {
public:
    // Returns false when the context cannot be created, and otherwise returns whether makeCurrent
    // succeeded, so a true result means later GL calls reach this context.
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
        // The surface takes the format the context actually got, which can differ from the one
        // requested, so that the two stay compatible for makeCurrent.
        surface_ = std::make_unique<QOffscreenSurface>();
        surface_->setFormat(context_->format());
        surface_->create();
        return context_->makeCurrent(surface_.get());
    }
    // Releases the context before deleting it, and deletes the context before its surface. If
    // create() never ran, both pointers are empty and only the resets happen.
    void destroy() {
        if (context_) {
            context_->doneCurrent();
        }
        context_.reset();
        surface_.reset();
    }
    QOpenGLContext* context() const { return context_.get(); }

private:
    // Owned here. Every GL object the tests make lives in this context.
    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOffscreenSurface> surface_;
};

// Pixel tests draw whole-target quads whose texture coordinates put texel
// (x, y) under target pixel (x, y), with nearest filtering, and compare GL
// rows (bottom row first) byte for byte.
struct PixelGrid {
    int width = 0;
    int height = 0;

    // Maps x from 0 to width and y from 0 to height onto clip space, so vertex positions are in
    // pixels and y grows upwards, like the rows glReadPixels returns.
    QMatrix4x4 matrix() const {
        QMatrix4x4 m;
        m.ortho(0, width, 0, height, -1, 1);
        return m;
    }
    // Two triangles, (0,0) (0,h) (w,0) and (w,0) (0,h) (w,h), as 18 floats with z = 0, in the same
    // corner order as texCoords.
    QVector<float> positions() const {
        const float w = width, h = height;
        return {0, 0, 0, 0, h, 0, w, 0, 0, w, 0, 0, 0, h, 0, w, h, 0};
    }
    static QVector<float> texCoords() { return {0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1}; }
};

// An empty `rgba` passes null, which gives the texture storage without contents. Otherwise `rgba`
// must hold width x height x 4 bytes, because glTexImage2D reads that many. The texture is unbound
// at the end, so texture unit 0 is left with no texture bound.
inline GLuint makeTexture(QOpenGLExtraFunctions* gl, int width, int height,
                          const QVector<uchar>& rgba) {
    GLuint texture = 0;
    gl->glGenTextures(1, &texture);
    gl->glBindTexture(GL_TEXTURE_2D, texture);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba.isEmpty() ? nullptr : rgba.constData());
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// A texture with its own framebuffer, bound as the draw target while it lives.
class RenderTarget {
public:
    // Without `initial` the texture starts as transparent black. The constructor leaves its
    // framebuffer bound and the viewport set to its size, so draws that follow land here until
    // another target is bound.
    RenderTarget(QOpenGLExtraFunctions* gl, int width, int height,
                 const QVector<uchar>& initial = {})
        : gl_(gl), width_(width), height_(height) {
        texture_ = makeTexture(gl, width, height,
                               initial.isEmpty() ? QVector<uchar>(width * height * 4, 0) : initial);
        gl->glGenFramebuffers(1, &framebuffer_);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_,
                                   0);
        gl->glViewport(0, 0, width, height);
    }
    // Binds framebuffer 0 before deleting. When targets overlap, the older one is no longer bound
    // afterwards, and bind() has to be called on it again.
    ~RenderTarget() {
        gl_->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl_->glDeleteFramebuffers(1, &framebuffer_);
        gl_->glDeleteTextures(1, &texture_);
    }
    // Needed after another target has been bound, because the constructor is the only other place
    // that binds this framebuffer and sets its viewport.
    void bind() const {
        gl_->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        gl_->glViewport(0, 0, width_, height_);
    }
    // Checks whichever framebuffer is currently bound, which is this one only right after
    // construction or after bind().
    bool complete() const {
        return gl_->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    GLuint texture() const { return texture_; }
    // Reads the currently bound framebuffer. The result is width x height x 4 bytes in GL row
    // order, with the bottom row first.
    QVector<uchar> read() const {
        QVector<uchar> pixels(width_ * height_ * 4);
        gl_->glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

private:
    QOpenGLExtraFunctions* gl_;
    int width_;
    int height_;
    GLuint texture_ = 0;
    GLuint framebuffer_ = 0;
};

// Compares two GL-row images within `tolerance` per channel. On a mismatch
// it writes both, enlarged, next to the test's log (the working folder) and
// describes the first difference in `message`.
inline bool sameWithin(const QVector<uchar>& expected, const QVector<uchar>& actual, int width,
                       int height, int tolerance, const QString& tag, QString* message) {
    // Walks the bytes of `expected`, so `actual` must hold at least as many. The check stops at
    // the first channel that is off by more than `tolerance`.
    for (int i = 0; i < expected.size(); ++i) {
        if (std::abs(int(expected[i]) - int(actual[i])) <= tolerance) {
            continue;
        }
        // Example: i = 13 in an 8-pixel-wide image gives pixel 3 and channel 1, so the message
        // reports pixel (3, 0), and the whole pixel starts at byte 12.
        const int pixel = i / 4;
        const int at = pixel * 4;
        QString name = tag;
        // Each run of characters outside letters, digits, underscore and dash becomes one
        // underscore, so "normal clipped" becomes "normal_clipped", which can be used as a file
        // name.
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("_"));
        const QString base = QDir::current().absoluteFilePath(name);
        for (const auto& [image, suffix] :
             {std::make_pair(&expected, "-expected.png"), std::make_pair(&actual, "-actual.png")}) {
            // Wraps the bytes with a row stride of width x 4. mirrored() flips the image
            // vertically so the PNG shows the top row first. scaled() enlarges each pixel sixteen
            // times with the default fast transformation, which keeps single pixels visible as
            // blocks.
            QImage picture(reinterpret_cast<const uchar*>(image->constData()), width, height,
                           width * 4, QImage::Format_RGBA8888);
            picture.mirrored().scaled(width * 16, height * 16).save(base + suffix);
        }
        *message = QStringLiteral(
                       "pixel (%1, %2) channel %3: expected (%4, %5, %6, %7), got "
                       "(%8, %9, %10, %11); images at %12-*.png")
                       .arg(pixel % width)
                       .arg(pixel / width)
                       .arg(i % 4)
                       .arg(expected[at])
                       .arg(expected[at + 1])
                       .arg(expected[at + 2])
                       .arg(expected[at + 3])
                       .arg(actual[at])
                       .arg(actual[at + 1])
                       .arg(actual[at + 2])
                       .arg(actual[at + 3])
                       .arg(base);
        return false;
    }
    return true;
}
