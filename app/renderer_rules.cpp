/*
 * Turns the OpenGL probe result and the renderer setting into a surface renderable type and an
 * application attribute, then adjusts that per platform. It also supplies the checks and sizes
 * used around context creation: software rasteriser detection, colour-space agreement and the
 * NVIDIA pixmap cache limit.
 */
#include "app/renderer_rules.h"

#include <QtGlobal>

RendererChoice chooseRenderer(bool probeSucceeded, int renderModeV2, bool softwareRenderer) {
    RendererChoice choice;
    // A failed probe forces OpenGL ES whatever the setting, and logs nothing.
    if (!probeSucceeded) {
        choice.renderableType = QSurfaceFormat::OpenGLES;
        choice.attribute = RendererChoice::UseOpenGLES;
    } else if (renderModeV2 == 0) {
        choice.renderableType = QSurfaceFormat::OpenGLES;
        choice.debugLine = QStringLiteral("use opengles1");
        choice.attribute = RendererChoice::UseOpenGLES;
    } else if (renderModeV2 == 1 && softwareRenderer) {
        choice.renderableType = QSurfaceFormat::OpenGLES;
        choice.debugLine = QStringLiteral("use opengles2");
        choice.attribute = RendererChoice::UseOpenGLES;
    } else if (renderModeV2 == 1) {
        choice.renderableType = QSurfaceFormat::OpenGL;
        choice.debugLine = QStringLiteral("use opengl3");
        choice.attribute = RendererChoice::UseDesktopOpenGL;
    } else {
        choice.renderableType = QSurfaceFormat::DefaultRenderableType;
        choice.debugLine = QStringLiteral("use default4");
        choice.attribute = RendererChoice::NoAttribute;
    }
    return choice;
}

RendererChoice platformRenderer(const RendererChoice& choice) {
#ifdef Q_OS_WIN
    return choice;
#else
    RendererChoice desktop = choice;
    desktop.renderableType = QSurfaceFormat::OpenGL;
    desktop.attribute = RendererChoice::UseDesktopOpenGL;
    return desktop;
#endif
}

bool isSoftwareRenderer(bool isOpenGLES, const QString& rendererString) {
    if (!isOpenGLES) {
        return false;
    }
    const QString lower = rendererString.toLower();
    return lower.contains(QLatin1String("basic render driver")) ||
           lower.contains(QLatin1String("software"));
}

bool colorSpacesMatch(int requested, int actual) {
    if (requested == actual) {
        return true;
    }
    return (requested == 0 || requested == 1) && (actual == 0 || actual == 1);
}

int nvidiaPixmapCacheLimitKb(int width, int height) {
    // Computed in 64 bits, then clamped: 1920x1080 gives 18248, which is raised to 20480, while
    // 3840x2160 gives 66848.
    const qint64 limit = static_cast<qint64>(width) * height * 8 / 1024 + 2048;
    return static_cast<int>(qBound<qint64>(20480, limit, 0x7fffffff));
}
