#include "engine/api/engine_runtime.h"

#include "foundation/mutex_guard.h"

EngineRuntime::EngineRuntime(QObject* parent) : QObject(parent) {
    // The settings worker reaches the engine through the foundation's
    // housekeeping interface, never through this class's accessor.
    Housekeeping::setHost(this);
}

EngineRuntime* EngineRuntime::instance() {
    static EngineRuntime* s_instance = nullptr;
    if (!s_instance) {
        s_instance = new EngineRuntime(nullptr);
    }
    return s_instance;
}

void EngineRuntime::saveBrushPackages() {
    MutexGuard guard(&mutex_);
    // The brush store writes its index here once brush packages exist.
}

void EngineRuntime::purgeDiscardedDrafts() {
    // Deletes the folders of the drafts that the start-up scan discarded,
    // once the draft store exists.
}
