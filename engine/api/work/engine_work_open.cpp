// The five ways of opening a work: a new blank canvas, a canvas from a
// picture, an existing draft, a team room and a ".zov" document (for editing
// or for replay only).

#include <QDebug>
#include <QDir>
#include <QUuid>

#include "engine/api/engine_runtime.h"
#include "engine/api/work/engine_work.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/history/draft_data.h"
#include "engine/history/draft_package.h"
#include "engine/history/engine_draft.h"
#include "engine/history/image_draft_params.h"
#include "foundation/file_utils.h"

namespace {

const char kFromPictureName[] = "从图片创建的草稿";

}  // namespace

bool EngineWork::createNew(const QString& name, int width, int height, int ppi) {
    auto* draft = new EngineDraft(nullptr);
    if (!draft->create(name)) {
        delete draft;
        return false;
    }
    linkDraft(draft);
    ImageDraftParams params(width, height, ppi, draft->dataPath());
    attachCanvas(params, Kind::Ordinary);
    return true;
}

bool EngineWork::createFromImage(const QString& imagePath, QString* error) {
    // The picture is checked before any draft exists: a picture that cannot
    // be used leaves no empty draft behind to be offered for recovery.
    ImageDraftParams params(imagePath, QString());
    QString message;
    if (!params.check(&message)) {
        if (error) {
            *error = message;
        }
        return false;
    }
    auto* draft = new EngineDraft(nullptr);
    if (!draft->create(QString::fromUtf8(kFromPictureName))) {
        delete draft;
        return false;
    }
    linkDraft(draft);
    params.dataFolder = draft->dataPath();
    attachCanvas(params, Kind::FromImage);
    // The canvas reads the picture when it loads: the work keeps it (moving
    // the owner leaves the image where the canvas points).
    picture_ = std::move(params.picture);
    return true;
}

bool EngineWork::openDraft(EngineDraft* draft, QString* error) {
    if (!draft) {
        return false;
    }
    // A draft belongs to at most one work.
    if (draft->ownerWork() && draft->ownerWork() != this) {
        return false;
    }
    linkDraft(draft);
    QString message;
    std::unique_ptr<DraftData> data = loadDraftData(draft->dataPath(), message);
    if (!data) {
        if (error) {
            *error = message;
        }
        return false;
    }
    // The canvas takes the draft data when it loads.
    ImageDraftParams params(QString(), data.release(), false);
    draft->touchLastOpenTime();
    attachCanvas(params, Kind::Ordinary);
    return true;
}

bool EngineWork::openTeamWork(int roomId) {
    auto* draft = new EngineDraft(nullptr);
    if (!draft->createTeamDraft(roomId)) {
        delete draft;
        return false;
    }
    linkDraft(draft);
    ImageDraftParams params(1000, 800, 300, draft->dataPath());
    params.teamRoom = true;
    attachCanvas(params, Kind::Team);
    return true;
}

bool EngineWork::openForReplay(const QString& documentPath, QString* error, bool replay) {
    // The document matching finds this work in openWorks() by its path, so
    // the path is stored before the import.
    documentPath_ = documentPath;
    replay_ = replay;
    std::unique_ptr<EngineRuntime::ScratchImport> scratch;
    if (replay) {
        // A replay reads the document and changes no draft: it unpacks into
        // a folder of its own, never into a draft that may hold unsaved work.
        scratchFolder_ =
            tempDir() + QStringLiteral("/replay-") + QUuid::createUuid().toString(QUuid::Id128);
        ensureDir(scratchFolder_);
        scratch = std::make_unique<EngineRuntime::ScratchImport>(scratchFolder_);
    }
    QString message;
    std::vector<std::unique_ptr<DraftData>> drafts =
        importPackage(documentPath, exportDraftTempDir(), message, QString());
    scratch.reset();
    if (drafts.size() != 1) {
        if (error) {
            *error = message;
        }
        return false;
    }
    ImageDraftParams params(QString(), drafts.front().release(), replay);
    if (replay) {
        attachCanvas(params, Kind::Replay);
    } else {
        if (draft_) {
            draft_->touchLastOpenTime();
        }
        attachCanvas(params, Kind::Ordinary);
    }
    return true;
}
