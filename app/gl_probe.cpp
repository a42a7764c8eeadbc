/*
 * Checks whether an OpenGL context in the default surface format can be made, made current and
 * given the requested colour space. It logs the driver's strings and reports failure or a software
 * renderer. `probeWithContext` does the work on a hidden window. `probeOpenGL` supplies a
 * temporary `QGuiApplication` when none exists yet, because windows and contexts need one, and
 * destroys it afterwards. On NVIDIA drivers it also sets the pixmap cache limit from the screen
 * area.
 */
#include "app/gl_probe.h"

#include <QDebug>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPixmapCache>
#include <QScreen>
#include <QSurfaceFormat>
#include <QWindow>
#include <memory>

#include "app/renderer_rules.h"
#include "ui/kit/zov_message_box.h"

namespace {

QString glString(QOpenGLFunctions* gl, GLenum name) {
    // `glGetString` can return null; that becomes an empty string instead of a crash in
    // `fromLatin1`.
    const auto* text = reinterpret_cast<const char*>(gl->glGetString(name));
    return text ? QString::fromLatin1(text) : QString();
}

GlProbeResult probeWithContext(const QSurfaceFormat& requested) {
    GlProbeResult result;
    bool failed = false;

    // The window is created, never shown, only so the context has a surface to be made current on.
    QWindow window;
    window.setSurfaceType(QSurface::OpenGLSurface);
    window.setFormat(requested);
    window.create();
    QOpenGLContext context;
    context.setFormat(requested);
    // The checks do not stop at the first failure, so every failing step is logged before the
    // result returns with `succeeded` false.
    if (!context.create()) {
        qDebug() << "OpenGL context cannot be created";
        failed = true;
    }
    if (!context.isValid()) {
        qDebug() << "OpenGL context is not valid while checking Qt's OpenGL status";
        failed = true;
    }
    if (!context.makeCurrent(&window)) {
        qDebug() << "OpenGL context cannot be made current";
        failed = true;
    }
    const QSurfaceFormat actual = context.format();
    // A context that came back in another colour space counts as a failed probe.
    if (!colorSpacesMatch(requested.colorSpace(), actual.colorSpace())) {
        qDebug() << "Failed to create an OpenGL context with requested color space. Requested:"
                 << requested.colorSpace() << "Actual:" << actual.colorSpace();
        failed = true;
    }
    if (failed) {
        return result;
    }

    QOpenGLFunctions* gl = context.functions();
    const QString renderer = glString(gl, GL_RENDERER);
    const QString version = glString(gl, GL_VERSION);
    const QString vendor = glString(gl, GL_VENDOR);
    const QString shading = glString(gl, GL_SHADING_LANGUAGE_VERSION);
    const bool isEs = context.isOpenGLES();
    qDebug() << "OpenGL Info\n";
    qDebug().noquote() << "\n  Vendor: " << vendor;
    qDebug().noquote() << "\n  Renderer: " << renderer;
    qDebug().noquote() << "\n  Version: " << version;
    qDebug().noquote() << "\n  Shading language: " << shading;
    qDebug() << "\n  Requested format: " << requested;
    qDebug() << "\n  Current format:   " << actual;
    qDebug() << "\n     Version: " << actual.majorVersion() << "." << actual.minorVersion();
    qDebug() << "\n     Supports deprecated functions"
             << actual.testOption(QSurfaceFormat::DeprecatedFunctions);
    qDebug() << "\n     is OpenGL ES:" << (isEs ? "true" : "false");

    result.succeeded = true;
    result.softwareRenderer = isSoftwareRenderer(isEs, renderer);

    // The vendor is matched regardless of letter case. The cache limit is set only when a primary
    // screen exists.
    if (vendor.toUpper().contains(QLatin1String("NVIDIA"))) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            QPixmapCache::setCacheLimit(nvidiaPixmapCacheLimitKb(area.width(), area.height()));
        }
    }
    // Released before the context and window are destroyed at the end of the scope.
    context.doneCurrent();
    return result;
}

}  // namespace

GlProbeResult probeOpenGL() {
    const QSurfaceFormat requested = QSurfaceFormat::defaultFormat();
    if (QGuiApplication::instance()) {
        return probeWithContext(requested);
    }
    // Static because `QGuiApplication` keeps references to `argc` and `argv` for its whole life.
    static int argc = 1;
    static char name[] = "korvanest";
    static char* argv[] = {name, nullptr};
    // The temporary object is made without desktop settings; the switch is turned back on so the
    // program's real application object reads them.
    QGuiApplication::setDesktopSettingsAware(false);
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    QGuiApplication::setDesktopSettingsAware(true);
    const GlProbeResult result = probeWithContext(requested);
    // Destroyed before returning, since only one application object may exist at a time and the
    // real one is made later.
    app.reset();
    return result;
}

void showGraphicsDriverWarning() {
    ZovMessageBox box(
        QStringLiteral("您的显卡驱动似乎有问题，会影响您的绘画体验，建议尝试更新显卡驱动。"),
        QStringLiteral("提示"), false);
    // Blocks until the box is closed.
    box.exec();
}
