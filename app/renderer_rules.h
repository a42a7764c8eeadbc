#pragma once

#include <QString>
#include <QSurfaceFormat>

// The renderer of the program, chosen from the OpenGL probe and the
// painter's setting (`renderModeV2`: 0 Direct3D 11 through ANGLE, 1 OpenGL).
struct RendererChoice {
    enum Attribute { NoAttribute, UseOpenGLES, UseDesktopOpenGL };

    QSurfaceFormat::RenderableType renderableType = QSurfaceFormat::DefaultRenderableType;
    // Logged when not empty.
    QString debugLine;
    Attribute attribute = NoAttribute;
};

RendererChoice chooseRenderer(bool probeSucceeded, int renderModeV2, bool softwareRenderer);

// What is requested on this platform. Without ANGLE (everywhere but Windows)
// every row is desktop OpenGL; the choice above is still logged as designed.
RendererChoice platformRenderer(const RendererChoice& choice);

// Only an OpenGL ES context (ANGLE) can be the software rasteriser: its
// renderer string names "basic render driver" or "software" in any case.
bool isSoftwareRenderer(bool isOpenGLES, const QString& rendererString);

// Requested and actual colour spaces agree when equal, or when both are the
// default (0) or sRGB (1).
bool colorSpacesMatch(int requested, int actual);

// Qt's pixmap cache limit in kilobytes on NVIDIA drivers for an available
// screen area of width x height: 8 bytes a pixel plus 2048, at least 20480.
int nvidiaPixmapCacheLimitKb(int width, int height);
