/*
 * Supplies the default WorkHost, which forwards to the EngineRuntime singleton, and the global
 * slot another host can take; instance() uses a function-local static RuntimeHost whenever none is
 * installed.
 */
#include "ui/dialogs/work_host.h"

#include "engine/api/engine_runtime.h"
#include "engine/api/work/engine_work.h"

namespace {

class RuntimeHost : public WorkHost {
public:
    EngineWork* currentWork() override { return EngineRuntime::instance()->currentWork(); }
    EngineWork* newWork(const QString& name, int width, int height, int ppi) override {
        EngineRuntime* runtime = EngineRuntime::instance();
        EngineWork* work = runtime->newWork(name, width, height, ppi);
        if (work) {
            // Only a work the runtime actually made becomes current; on null the previous current
            // work stays.
            runtime->setCurrentWork(work);
        }
        return work;
    }
};

WorkHost* g_host = nullptr;

}  // namespace

WorkHost* WorkHost::instance() {
    static RuntimeHost fallback;
    return g_host ? g_host : &fallback;
}

void WorkHost::install(WorkHost* host) {
    g_host = host;
}
