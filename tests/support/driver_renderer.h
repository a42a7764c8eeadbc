#pragma once

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QString>

// GL_RENDERER of a default-format context of the test's own making: the
// driver the program's OpenGL runs on. Empty when no context can be made.
inline QString driverRenderer() {
    QOpenGLContext context;
    if (!context.create())
        return QString();
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        return QString();
    const auto* text = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QString name = text ? QString::fromUtf8(text) : QString();
    context.doneCurrent();
    return name;
}
