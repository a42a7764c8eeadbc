// Opening works through the runtime, wiring each canvas to the navigator and
// to colour picking, and choosing the draft an imported document goes into.

#include "engine/api/engine_runtime.h"
#include "engine/api/navigator_map.h"
#include "engine/api/work/engine_work.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/history/engine_draft.h"

void EngineRuntime::wireWork(EngineWork* work) {
    CoreFunctionWidget* canvas = work->canvasWidget();
    if (!canvas) {
        return;
    }
    NavigatorMap* navigator = navigatorMap();
    connect(canvas, &CoreFunctionWidget::refreshNavMap, navigator,
            static_cast<void (QWidget::*)()>(&QWidget::update));
    connect(navigator, &NavigatorMap::viewAreaChanged, canvas,
            &CoreFunctionWidget::onViewAreaChanged);
    connect(canvas, &CoreFunctionWidget::pickColorComplete, this,
            [this](int color) { emit pickNewColor(unsigned(color)); });
}

EngineWork* EngineRuntime::openDraft(EngineDraft* draft, QString* error) {
    auto* work = new EngineWork(false, nullptr);
    if (!work->openDraft(draft, error)) {
        // A draft another work holds was never linked to this one, so the
        // destructor leaves it alone.
        delete work;
        return nullptr;
    }
    wireWork(work);
    return work;
}

EngineWork* EngineRuntime::openTeamWork(int roomId) {
    auto* work = new EngineWork(false, nullptr);
    if (!work->openTeamWork(roomId)) {
        delete work;
        return nullptr;
    }
    wireWork(work);
    return work;
}

EngineWork* EngineRuntime::openWorkFile(const QString& documentPath, QString* error,
                                        bool forReplay) {
    auto* work = new EngineWork(forReplay, nullptr);
    if (!work->openForReplay(documentPath, error, forReplay)) {
        delete work;
        return nullptr;
    }
    // A replay draws nothing into the navigator.
    if (!forReplay) {
        wireWork(work);
    }
    return work;
}

EngineWork* EngineRuntime::newWork(const QString& name, int width, int height, int ppi) {
    auto* work = new EngineWork(false, nullptr);
    if (!work->createNew(name, width, height, ppi)) {
        delete work;
        return nullptr;
    }
    wireWork(work);
    return work;
}

EngineWork* EngineRuntime::newWorkFromImage(const QString& imagePath, QString* error) {
    auto* work = new EngineWork(false, nullptr);
    if (!work->createFromImage(imagePath, error)) {
        delete work;
        return nullptr;
    }
    wireWork(work);
    return work;
}

void EngineRuntime::deleteWork(EngineWork* work) {
    if (work == currentWork_) {
        currentWork_ = nullptr;
    }
    delete work;
}

// ---- Documents -------------------------------------------------------------------

EngineRuntime::ScratchImport::ScratchImport(const QString& folder) {
    EngineRuntime* runtime = EngineRuntime::instance();
    previous_ = runtime->scratchImportFolder_;
    runtime->scratchImportFolder_ = folder;
}

EngineRuntime::ScratchImport::~ScratchImport() {
    EngineRuntime::instance()->scratchImportFolder_ = previous_;
}

bool EngineRuntime::draftQualifies(const EngineDraft* draft, const QString& saveKey) const {
    // A draft holding work that was never saved into a document (autosaved
    // changes) is never overwritten by an import.
    return draft && !draft->isDamaged() && draft->isSaveKey(saveKey) && !draft->ownerWork() &&
           draft->isSaved();
}

EngineDraft* EngineRuntime::firstQualifyingDraft(const QString& saveKey) const {
    for (EngineDraft* draft : EngineDraft::drafts()) {
        if (draftQualifies(draft, saveKey)) {
            return draft;
        }
    }
    return nullptr;
}

QString EngineRuntime::matchDraftForFile(const QString& saveKey, const QString& documentPath) {
    if (!scratchImportFolder_.isEmpty()) {
        return scratchImportFolder_;
    }
    // The work being opened on this document: it has the path but no draft
    // yet. (A work that already holds a draft of the same document keeps it.)
    EngineWork* opening = nullptr;
    for (EngineWork* work : EngineWork::openWorks()) {
        if (work->filePath() == documentPath && !work->draft()) {
            opening = work;
            break;
        }
    }
    EngineDraft* draft = saveKey.isEmpty() ? nullptr : firstQualifyingDraft(saveKey);
    if (draft) {
        if (opening) {
            opening->setDraft(draft);
            draft->setOwnerWork(opening);
        }
        draft->touchLastOpenTime();
        draft->addLogPair(QStringLiteral("match"), documentPath);
        if (!opening) {
            draft->addLogPair(QStringLiteral("nowork"), QString());
        }
        draft->addLogPair(QStringLiteral("key"), saveKey);
        draft->writeEventLog();
        return draft->dataPath();
    }
    auto* created = new EngineDraft(nullptr);
    if (!created->createFromZov(documentPath, saveKey)) {
        delete created;
        return QString();
    }
    if (opening) {
        opening->setDraft(created);
        created->setOwnerWork(opening);
    }
    return created->dataPath();
}
