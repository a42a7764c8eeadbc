#include "engine/render/framebuffer_binding.h"

#include <QOpenGLContext>

#include "engine/render/programs/program.h"

GLuint FramebufferBinding::defaultFramebuffer() {
    QOpenGLContext* ctx = QOpenGLContext::currentContext();
    return ctx ? ctx->defaultFramebufferObject() : 0;
}

namespace {

GLuint boundFramebuffer(QOpenGLFunctions* gl) {
    GLint bound = 0;
    gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    return GLuint(bound);
}

// The texture on colour attachment 0 of the bound framebuffer object, 0 when
// none is attached. Only asked of framebuffer objects: the window system's
// framebuffer has no attachments to ask about.
GLuint attachedTexture(QOpenGLFunctions* gl) {
    GLint type = GL_NONE;
    gl->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type != GL_TEXTURE) {
        return 0;
    }
    GLint name = 0;
    gl->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    return GLuint(name);
}

}  // namespace

bool FramebufferBinding::isBound(QOpenGLFunctions* gl, GLuint framebuffer, GLuint texture) {
    const GLuint target = framebuffer ? framebuffer : defaultFramebuffer();
    return target != 0 && texture != 0 && boundFramebuffer(gl) == target &&
           attachedTexture(gl) == texture;
}

bool FramebufferBinding::bind(QOpenGLFunctions* gl, GLuint framebuffer, GLuint texture) {
    if (isBound(gl, framebuffer, texture)) {
        // Attached and found complete when it was bound; a texture that was
        // deleted since would have been detached from the bound framebuffer.
        return true;
    }
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer ? framebuffer : defaultFramebuffer());
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    if (gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        bindDefault(gl);
        return false;
    }
    return true;
}

void FramebufferBinding::bindDefault(QOpenGLFunctions* gl) {
    Program::releaseKept();
    const GLuint fallback = defaultFramebuffer();
    const GLuint bound = boundFramebuffer(gl);
    if (bound == fallback) {
        return;
    }
    if (bound != 0) {
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    }
    gl->glBindFramebuffer(GL_FRAMEBUFFER, fallback);
}
