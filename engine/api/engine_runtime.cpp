// The engine runtime's start-up, the shared widgets and tool values, and the
// settings worker's housekeeping.

#include "engine/api/engine_runtime.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "engine/api/brush_pkg_manager.h"
#include "engine/api/navigator_map.h"
#include "engine/api/preview_brush_widget.h"
#include "engine/api/work/engine_work.h"
#include "engine/canvas/notices/toast.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/history/engine_draft.h"
#include "foundation/mutex_guard.h"

EngineRuntime::EngineRuntime(QObject* parent) : QObject(parent) {
    // The settings worker reaches the engine through the foundation's
    // housekeeping interface, never through this class's accessor.
    Housekeeping::setHost(this);
}

EngineRuntime::~EngineRuntime() {
    if (DocumentDraftMatcher::instance() == this) {
        DocumentDraftMatcher::install(nullptr);
    }
}

EngineRuntime* EngineRuntime::instance() {
    static EngineRuntime* s_instance = nullptr;
    if (!s_instance) {
        s_instance = new EngineRuntime(nullptr);
    }
    return s_instance;
}

void EngineRuntime::startUp(double screenScale, const QString& cacheDir, const QString& brushFolder,
                            const QString& iconsFolder) {
    setScreenScale(screenScale);
    setCacheDir(cacheDir);
    initBrushPackages(brushFolder, iconsFolder);
    loadDrafts();
    // A ".zov" opened anywhere in the program finds or makes its draft here.
    DocumentDraftMatcher::install(this);
    // Brush files report to the user by a toast.
    connect(
        BrushPkgManager::instance(), &BrushPkgManager::brushFileMessage, this,
        [](const QString& text) { showToast(text, QApplication::activeWindow()); },
        Qt::UniqueConnection);
    if (!proximityWatched_ && qApp) {
        qApp->installEventFilter(this);
        proximityWatched_ = true;
    }
}

double EngineRuntime::devicePixelRatio() const {
    if (QWidget* active = QApplication::activeWindow()) {
        return active->devicePixelRatioF();
    }
    return screenScale_;
}

void EngineRuntime::setCacheDir(const QString& dir) {
    cacheDir_ = dir;
    EngineDraft::setCacheDir(dir);
}

void EngineRuntime::initBrushPackages(const QString& brushFolder, const QString& iconsFolder) {
    BrushPkgManager::instance()->init(brushFolder);
    BrushPkgManager::instance()->setBuiltinDir(iconsFolder);
}

void EngineRuntime::loadDrafts() {
    EngineDraft::loadAllDrafts();
}

const QList<EngineDraft*>& EngineRuntime::drafts() const {
    return EngineDraft::drafts();
}

EngineDraft* EngineRuntime::findDraft(const QString& id) const {
    return EngineDraft::find(id);
}

PreviewBrushWidget* EngineRuntime::previewBrushWidget() {
    if (!previewWidget_) {
        previewWidget_ = new PreviewBrushWidget(nullptr);
        // The panel that shows it may close it; the runtime keeps it.
        previewWidget_->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    return previewWidget_;
}

NavigatorMap* EngineRuntime::navigatorMap() {
    if (!navigator_) {
        navigator_ = new NavigatorMap(nullptr);
        navigator_->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    return navigator_;
}

void EngineRuntime::setBucketOpacity(double v) {
    bucketOpacity_ = v;
    CoreFunctionWidget::setBucketOpacity(v);
}

void EngineRuntime::setLeafPenOpacity(double v) {
    leafPenOpacity_ = v;
    CoreFunctionWidget::setLeafPenOpacity(v);
}

void EngineRuntime::setCurrentWork(EngineWork* work) {
    currentWork_ = work;
}

EngineWork* EngineRuntime::currentWork() const {
    return currentWork_;
}

void EngineRuntime::setViewFlipped(bool flipped) {
    if (currentWork_) {
        currentWork_->setViewFlipped(flipped);
    }
}

bool EngineRuntime::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == qApp &&
        (type == QEvent::TabletEnterProximity || type == QEvent::TabletLeaveProximity)) {
        const bool near = type == QEvent::TabletEnterProximity;
        // Mouse presses are dropped while a pen is near (they are the pen's
        // own synthesised ones).
        CoreFunctionWidget::setPenNear(near);
        for (EngineWork* work : EngineWork::openWorks()) {
            if (CoreFunctionWidget* canvas = work->canvasWidget()) {
                canvas->onTabletProximity(near);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void EngineRuntime::saveBrushPackages() {
    MutexGuard guard(&mutex_);
    BrushPkgManager::instance()->savePackages();
}

void EngineRuntime::purgeDiscardedDrafts() {
    // The folders of the drafts the start-up listing found broken.
    EngineDraft::purgeBrokenDrafts();
}
