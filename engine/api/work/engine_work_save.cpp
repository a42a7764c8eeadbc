// Saving a work into its ".zov" document or as a separate draft, exporting
// pictures, closing, and undo and redo.

#include <QDebug>
#include <QImage>

#include "engine/api/work/engine_work.h"
#include "engine/api/work/work_rules.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/history/draft_folder.h"
#include "engine/history/engine_draft.h"

bool EngineWork::saveWithKey(const QString& path, const QString& key) {
    if (!canvas_) {
        return false;
    }
    // A save that failed has shown its message; the draft stays unsaved, so
    // the work still counts as modified and its draft is still offered for
    // recovery.
    const bool saved = canvas_->saveDraft(path, key);
    if (saved && draft_) {
        draft_->markSaved(key, path);
    }
    return saved;
}

bool EngineWork::saveTo(const QString& path) {
    if (!canvas_) {
        return false;
    }
    if (workrules::isSameDocument(path, documentPath_)) {
        if (isModified()) {
            return saveWithKey(documentPath_, newDraftId());
        }
        return true;
    }
    const QString key = newDraftId();
    if (documentPath_.isEmpty()) {
        // The work adopts the path only once a document stands there.
        if (!canvas_->saveDraft(path, key)) {
            return false;
        }
        documentPath_ = path;
        if (draft_) {
            draft_->markSaved(key, path);
        }
        return true;
    }
    // Saved to another path: both documents carry one key, and the work
    // stays with its own document.
    const bool own = saveWithKey(documentPath_, key);
    const bool other = saveWithKey(path, key);
    return own && other;
}

void EngineWork::saveAsNewDraft(const QString& target, const QString& name) {
    if (!canvas_) {
        return;
    }
    EngineDraft copy(nullptr);
    copy.create(name);
    const QString key = newDraftId();
    canvas_->saveDraftInfo(target, copy.dataPath(), name, key);
    copy.markSaved(key, target);
}

bool EngineWork::exportAs(const QString& format, const QString& path) {
    QString line = QStringLiteral("export as %1 to %2").arg(format, path);
    bool result = false;
    if (!canvas_) {
        line += QStringLiteral(" img=null");
    } else if (format == QLatin1String("png") || format == QLatin1String("jpg")) {
        const bool transparent = format == QLatin1String("png");
        std::unique_ptr<QImage> image = canvas_->renderCanvasImage(1.0f, transparent, nullptr);
        if (!image) {
            line += QStringLiteral(" img=null");
        } else if (image->isNull()) {
            line += QStringLiteral(" img isNull");
        } else {
            result = image->save(path);
            line += QStringLiteral(" save=%1").arg(result);
        }
    } else if (format == QLatin1String("psd")) {
        result = canvas_->exportPsd(path);
        line += QStringLiteral(" ret=%1").arg(result);
    }
    qDebug().noquote() << line;
    return result;
}

void EngineWork::exportGif(const QString& path) {
    if (canvas_) {
        canvas_->exportGifTask(path);
    }
}

void EngineWork::exportVideo(const QString& path) {
    if (canvas_) {
        canvas_->exportVideo(nullptr, path, false);
    }
}

void EngineWork::exportPublishFiles(int type) {
    if (!canvas_) {
        return;
    }
    // Unsaved changes go into the work's own document first, under a key of
    // their own like any save; a failed save (it showed its message) stops the
    // publishing. A work without a document keeps its changes in its draft
    // folder: the canvas packs no document under a made-up name.
    if (type == 1 && !documentPath_.isEmpty() && isModified()) {
        saveWithKey(documentPath_, newDraftId());
        if (canvas_->hasUnsavedChanges()) {
            return;
        }
    }
    canvas_->exportCoverImage(QString(), QString(), type);
}

bool EngineWork::isExportRunning() const {
    return canvas_ && canvas_->exportRunning();
}

void EngineWork::closeWork() {
    if (!canvas_) {
        return;
    }
    canvas_->closeDraft();
    // A draft that did not load keeps its state: marked damaged it would be
    // purged at the next start, reverted it would lose its unsaved mark.
    if (!draft_ || canvas_->draftLoadFailed()) {
        return;
    }
    if (!documentPath_.isEmpty()) {
        draft_->revert();
    } else {
        draft_->markDamaged();
    }
}

void EngineWork::undo() {
    if (canvas_) {
        canvas_->undo(memberKey(), true, false);
    }
}

void EngineWork::redo() {
    if (canvas_) {
        canvas_->redo(memberKey(), true, false);
    }
}
