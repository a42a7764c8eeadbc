#include "engine/api/engine_runtime.h"

#include "engine/api/brush_pkg_manager.h"
#include "engine/api/canvas_exports.h"
#include "foundation/mutex_guard.h"

EngineRuntime::EngineRuntime(QObject* parent) : QObject(parent) {
    // The settings worker reaches the engine through the foundation's
    // housekeeping interface, never through this class's accessor.
    Housekeeping::setHost(this);
    // Every canvas reaches the exporters through this seam.
    installCanvasExports();
}

EngineRuntime* EngineRuntime::instance() {
    static EngineRuntime* s_instance = nullptr;
    if (!s_instance) {
        s_instance = new EngineRuntime(nullptr);
    }
    return s_instance;
}

void EngineRuntime::initBrushPackages(const QString& brushFolder, const QString& iconsFolder) {
    BrushPkgManager::instance()->init(brushFolder);
    BrushPkgManager::instance()->setBuiltinDir(iconsFolder);
}

void EngineRuntime::saveBrushPackages() {
    MutexGuard guard(&mutex_);
    BrushPkgManager::instance()->savePackages();
}

void EngineRuntime::purgeDiscardedDrafts() {
    // Deletes the folders of the drafts that the start-up scan discarded,
    // once the draft store exists.
}
