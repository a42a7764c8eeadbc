#include <QDebug>
#include <QDir>
#include <QIcon>
#include <QPointer>
#include <QScreen>
#include <QSurfaceFormat>
#include <QTimer>
#include <functional>

#include "app/command_line.h"
#include "app/gl_probe.h"
#include "app/gl_share_context.h"
#include "app/instance_channel.h"
#include "app/renderer_rules.h"
#include "app/run_log.h"
#include "app/zov_application.h"
#include "app/zov_main_win.h"
#include "engine/api/engine_runtime.h"
#include "foundation/screen_dpi.h"
#include "foundation/setting.h"
#include "foundation/shell_registration.h"
#include "online/crash_handler.h"
#include "online/object_uploader.h"
#include "online/upgrade.h"
#include "online/zov_api.h"
#include "ui/dialogs/upgrade/upgrade_dialog.h"
#include "ui/kit/monitor_probe.h"
#include "ui/kit/ui.h"
#include "ui/toolbars/tools.h"

namespace {

// Environment switches for tests and benchmarks.
// ZOV_LOG_STDERR=1: every run-log line also goes to the standard error, and
// the first frame of the main window is marked there ("startup: first frame").
// ZOV_SKIP_GL_PROBE=1: no OpenGL probe and no driver warning.
bool switchSet(const char* name) {
    return qgetenv(name) == "1";
}

// The renderer table's line for the probe's result, and the ANGLE platform.
void logRendererChoice(const GlProbeResult& probe, int renderModeV2) {
    const RendererChoice designed =
        chooseRenderer(probe.succeeded, renderModeV2, probe.softwareRenderer);
    if (!designed.debugLine.isEmpty()) {
        qDebug().noquote() << designed.debugLine;
    }
    if (probe.succeeded) {
        qDebug() << "use d3d11";
        qputenv("QT_ANGLE_PLATFORM", "d3d11");
    } else {
        qputenv("QT_ANGLE_PLATFORM", "warp");
    }
}

// The default surface format and the application attributes; Qt reads them
// when the application object is made.
void applyRenderer(const RendererChoice& choice) {
    QSurfaceFormat format;
    format.setAlphaBufferSize(8);
    format.setVersion(3, 0);
    // Mesa hands out a core profile otherwise, which has no default vertex
    // array for the canvas's attribute pointers.
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setOption(QSurfaceFormat::DeprecatedFunctions, true);
    format.setRenderableType(choice.renderableType);
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);

#ifdef Q_OS_WIN
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#endif
    if (choice.attribute == RendererChoice::UseOpenGLES) {
        QCoreApplication::setAttribute(Qt::AA_UseOpenGLES);
    } else if (choice.attribute == RendererChoice::UseDesktopOpenGL) {
        QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL);
    }
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
}

void applyTabletInterface(int tabletInterfaceTypeV2) {
    // The platform layer picks the tablet interface from this variable.
    if (tabletInterfaceTypeV2 == 0) {
        qDebug() << "use winink";
        qunsetenv("qpdw_use_wintab");
    } else {
        qDebug() << "use wintab";
        qputenv("qpdw_use_wintab", "1");
    }
}

// Runs `then` once the window's first frame has been painted and handed to
// the window system, and marks that moment on the standard error when the
// run log's debug switch is on.
class FirstFrame : public QObject {
public:
    FirstFrame(QWidget* window, std::function<void()> then)
        : QObject(window), then_(std::move(then)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            watched->removeEventFilter(this);
            // The backing store is flushed after the paint event; the mark
            // comes on the next turn of the loop.
            QTimer::singleShot(0, this, [this] {
                runlog::step("first frame");
                if (then_) {
                    then_();
                }
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> then_;
    bool seen_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
    runlog::startClock();
    // Before anything else, so that a crash anywhere leaves a dump.
    installCrashHandler();
    qInstallMessageHandler(logMessageHandler);
    runlog::setEcho(switchSet("ZOV_LOG_STDERR"));
    runlog::step("main entered");
    qDebug().noquote() << QStringLiteral(
        "启动分割线=========================================================");

    const double scale = UI::instance()->applyScaleFactor();
    runlog::step("monitor measured");

    const bool skipProbe = switchSet("ZOV_SKIP_GL_PROBE");
    GlProbeResult probe;
    probe.succeeded = true;
#ifdef Q_OS_WIN
    // The probe decides between desktop OpenGL and ANGLE, which must be known
    // before the application object exists.
    if (!skipProbe) {
        probe = probeOpenGL();
    }
#endif

    Setting* setting = Setting::instance();
    setting->load();
    runlog::step("settings loaded");
    // Where the online service is: the stored address, or ZOV_SERVICE_URL.
    ZovApi::setServiceBase(ZovApi::configuredServiceBase(setting->runTime.serviceUrl));
    // The service's object store takes the uploads (crash dumps, cloud drafts).
    if (!ZovApi::serviceBase().isEmpty() && ObjectStoreUploader::endpoint().isEmpty()) {
        ObjectStoreUploader::setEndpoint(ZovApi::serviceBase() + QStringLiteral("/store"));
    }
    // Web pictures (cloud draft covers, avatars, banners) come from the service.
    if (!ZovApi::serviceBase().isEmpty()) {
        ZovApi::installPictureDownloader();
    }
    setRunLogSwitch(setting->runTime.runLogEnabled() ? RunLogOn : RunLogOff);
    applyTabletInterface(setting->runTime.tabletInterfaceTypeV2);
#ifdef Q_OS_WIN
    logRendererChoice(probe, setting->runTime.renderModeV2);
    applyRenderer(platformRenderer(
        chooseRenderer(probe.succeeded, setting->runTime.renderModeV2, probe.softwareRenderer)));
#else
    // Without ANGLE every row of the renderer table is desktop OpenGL, so the
    // probe cannot change the choice: it runs once the main window is up,
    // on the program's own application object, and only warns and logs.
    applyRenderer(platformRenderer(chooseRenderer(true, setting->runTime.renderModeV2, false)));
#endif

    int rc = 0;
    {
        ZovApplication app(argc, argv);
        MonitorProbe::releaseDisplay();
        runlog::step("application made");
        const CommandLine commandLine = CommandLine::parse(QCoreApplication::arguments());
        if (commandLine.registration) {
            // The installer's run: register and leave, before the single
            // instance check and without a window.
            registerShell(commandLine.flags);
            setting->stop();
            return 0;
        }

        const QString documentPath = commandLine.absoluteDocumentPath(QDir::currentPath());
        InstanceChannel channel;
        const InstanceChannel::Role role = channel.acquire();
        if (role == InstanceChannel::Role::Second) {
            // Hand the document over; whether the running instance answered
            // or not, this start ends here.
            channel.forward(documentPath);
            setting->stop();
            return 0;
        }

        runlog::step("single instance checked");
        setting->runTime.openPath = documentPath;
        // The style sheet comes once the window is built (see ui.h).
        UI::applyAppStyleExceptSheet();
        runlog::step("style applied");
#ifndef Q_OS_WIN
        // The OpenGL driver loads beside everything up to the window's first
        // show, which waits for it (see ZovMainWin::setVisible), so it starts
        // as early as it can. Loading a library holds the loader's lock, so
        // the plug-ins the window's first pictures need (the image formats
        // came with the style; the SVG icon engine comes with this icon) are
        // loaded first, or the window would wait for the driver's long load
        // to take each of them.
        QIcon(QStringLiteral(":/rc/svgs/logo.svg"));
        glshare::startInBackground();
#endif
        EngineRuntime::instance()->startUp(scale, setting->runTime.cacheDir,
                                           setting->runTime.brushesDir(),
                                           setting->runTime.iconsDir);
        runlog::step("engine started");
        Upgrade::instance()->readVersionRecord();
        UpgradeDialog::install();
        // Point sizes turn into pixels by this from here on.
        setScreenLogicalDpi(QGuiApplication::primaryScreen()->logicalDotsPerInch());

        // The shared OpenGL context comes after the first frame (see
        // gl_share_context.h), or before the first OpenGL widget shows.
        QPointer<glshare::Guard> glGuard = new glshare::Guard(&app);
        {
            ZovMainWin window;
            UI::setMainWindow(&window);
            runlog::step("main window made");
            UI::applyAppStyleSheet();
            runlog::step("style sheet applied");
            const int renderModeV2 = setting->runTime.renderModeV2;
            new FirstFrame(&window, [probe, skipProbe, renderModeV2, &app, glGuard] {
                delete glGuard.data();
                app.markFirstFrameDrawn();
                glshare::ensure();
                runlog::step("shared OpenGL context made");
                GlProbeResult result = probe;
#ifndef Q_OS_WIN
                if (!skipProbe) {
                    result = probeOpenGL();
                    logRendererChoice(result, renderModeV2);
                }
#else
                Q_UNUSED(renderModeV2);
#endif
                runlog::step("OpenGL probed");
                if (result.warnDriver() && !skipProbe) {
                    QTimer::singleShot(500, &app, &showGraphicsDriverWarning);
                }
                // The option bars of the tools not shown at start.
                QTimer::singleShot(0, &app, [] { Tools::instance()->buildAllToolbars(); });
            });
            // Later starts are answered once the window exists to come up.
            QObject::connect(&channel, &InstanceChannel::pathReceived, &app,
                             [&window, &app](const QString& path) {
                                 if (window.isMinimized()) {
                                     window.showNormal();
                                 }
                                 window.raise();
                                 window.activateWindow();
                                 if (!path.isEmpty()) {
                                     qDebug().noquote() << "open path:" << path;
                                     Q_EMIT app.openPathRequested(path);
                                 }
                             });
            channel.listen();
            window.show();
            runlog::step("main window shown");
            rc = app.exec();
            setting->stop();
        }
        glshare::release();
    }
    return rc;
}
