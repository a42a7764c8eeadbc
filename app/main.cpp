#include <QApplication>
#include <QScreen>

#include "app/command_line.h"
#include "app/zov_main_win.h"
#include "engine/api/engine_runtime.h"
#include "foundation/screen_dpi.h"
#include "foundation/setting.h"
#include "foundation/shell_registration.h"
#include "online/upgrade.h"
#include "ui/kit/ui.h"

int main(int argc, char* argv[]) {
    UI::instance();
    Setting* setting = Setting::instance();
    setting->load();

    int rc = 0;
    {
        QApplication app(argc, argv);
        const CommandLine commandLine = CommandLine::parse(QCoreApplication::arguments());
        if (commandLine.registration) {
            // The installer's run: register and leave, before any single-instance
            // check and without a window.
            registerShell(commandLine.flags);
        } else {
            int logicalWidth = 0;
            int physicalWidth = 0;
            int scalePercent = 100;
            UI::instance()->monitorInfo(&logicalWidth, &physicalWidth, &scalePercent);
            EngineRuntime::instance()->startUp(scalePercent / 100.0, setting->runTime.cacheDir,
                                               setting->runTime.brushesDir(),
                                               setting->runTime.iconsDir);
            Upgrade::instance();
            // Point sizes turn into pixels by this from here on.
            setScreenLogicalDpi(QGuiApplication::primaryScreen()->logicalDotsPerInch());
            ZovMainWin window;
            window.show();
            rc = app.exec();
        }
    }
    setting->stop();
    return rc;
}
