/*
 * A single link, created on first use and never freed, that looks up the open work through
 * WorkHost on each call.
 */
#include "ui/toolbars/bar_work_link.h"

#include "engine/api/work/engine_work.h"
#include "ui/dialogs/work_host.h"

BarWorkLink* BarWorkLink::instance() {
    static BarWorkLink* s_link = new BarWorkLink();
    return s_link;
}

EngineWork* BarWorkLink::currentWork() const {
    return WorkHost::instance()->currentWork();
}

QWidget* BarWorkLink::currentWorkBook() const {
    // Once a provider is installed it alone answers, even when it returns null.
    if (workBook_) {
        return workBook_();
    }
    EngineWork* work = currentWork();
    return work ? work->canvas() : nullptr;
}
