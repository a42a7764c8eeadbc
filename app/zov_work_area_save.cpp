// Closing, saving, exporting, placing pictures and the start-up recovery
// offer of the work area.

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "app/ui_import_img_dialog.h"
#include "app/ui_prompt_boxes.h"
#include "app/zov_tab.h"
#include "app/zov_tabbar.h"
#include "app/zov_work_area.h"
#include "app/zov_work_book.h"
#include "engine/api/engine_runtime.h"
#include "engine/api/work/engine_work.h"
#include "engine/history/engine_draft.h"
#include "foundation/setting.h"
#include "foundation/shell_registration.h"
#include "ui/kit/file_chooser.h"
#include "ui/kit/waiting_dialog.h"
#include "ui/toolbars/tools.h"

namespace {

// Returns the chosen `.zov` path, or an empty string when the dialog is cancelled; every caller
// here treats empty as "stop, change nothing".
QString askSavePath(QWidget* parent, const QString& caption) {
    return FileChooser::instance()->saveFileName(parent, caption, QString(),
                                                 QStringLiteral("*.zov"));
}

}  // namespace

// The write runs inside the waiting box's `go` handler, and `saved` (captured by reference)
// carries its result out once `exec` returns. On success, a draft's id entry in the recent list is
// replaced by the document path.
bool ZovWorkArea::saveTo(QWidget* parent, EngineWork* work, const QString& path) {
    bool saved = false;
    WaitingDialog box(QStringLiteral("正在保存..."), parent, false, false);
    connect(&box, &WaitingDialog::go, &box, [&] {
        saved = work->saveTo(path);
        if (!saved) {
            // The document was not written: the work stays open and
            // modified, and the recent list keeps pointing where it did.
            box.closeWithText(QStringLiteral("保存失败！"), 1000);
            return;
        }
        setting::Menu& menu = Setting::instance()->menu;
        if (EngineDraft* draft = work->draft()) {
            // A draft that has just become a document loses its draft entry, so the recent list
            // does not hold both.
            menu.removeRecentOpen(draft->id());
        }
        menu.addRecentOpen(path, false);
        Q_EMIT menu.refreshRecentOpens();
        box.closeWithDone(500);
    });
    box.exec();
    // Every tab whose book holds this work is retitled with the work's own file path, after the
    // box has closed.
    if (saved) {
        // The tab now stands for the document.
        for (ZovTab* tab : tabBar_->tabs()) {
            if (tab->workBook() && tab->workBook()->work() == work) {
                tab->setInfo(work->filePath(), false);
            }
        }
    }
    return saved;
}

// The room's work is written as a new draft named after the room, e.g. room 42 gives "合画草稿42". The
// lambda takes copies of `work`, `path` and `roomId`.
void ZovWorkArea::saveRoomDraft(const QString& path) {
    EngineWork* work = currentWork();
    const int roomId = Setting::instance()->team.roomId;
    WaitingDialog box(QStringLiteral("保存为私人草稿..."), this, true, true);
    connect(&box, &WaitingDialog::go, &box, [work, path, roomId] {
        work->saveAsNewDraft(path, QStringLiteral("合画草稿%1").arg(roomId));
        setting::Menu& menu = Setting::instance()->menu;
        menu.addRecentOpen(path, false);
        Q_EMIT menu.refreshRecentOpens();
    });
    box.exec();
}

// Any refusal (cancel, empty path, failed save) returns with the tab still open. Callers such as
// `newWork` and `openFile` check `currentTab()` afterwards to tell whether the close happened.
void ZovWorkArea::closeCurrent() {
    ZovTab* tab = currentTab();
    ZovWorkBook* book = currentWorkBook();
    EngineWork* work = currentWork();
    if (!tab || !book || !work) {
        return;
    }
    setting::Menu& menu = Setting::instance()->menu;
    if (book->isTeam()) {
        // Answer 1 saves a private draft first, 0 leaves without saving, and any other answer
        // keeps the room open.
        UISaveMessageBox box(QStringLiteral("即将退出合画房间，是否保存为私人草稿？"));
        const int result = box.exec();
        if (result == 1) {
            const QString path = askSavePath(this, QStringLiteral("保存为私人草稿"));
            if (path.isEmpty()) {
                return;
            }
            saveRoomDraft(path);
        } else if (result != 0) {
            return;
        }
        Setting::instance()->team.requestExitRoom(false);
        // The tab is looked up again instead of reusing `tab`, since leaving the room can already
        // have closed it.
        if (ZovTab* still = currentTab()) {
            still->closeTab();
        }
        return;
    }
    // An unmodified work closes without a question; a work with a document path is recorded in the
    // recent list first.
    if (!work->isModified()) {
        if (!work->filePath().isEmpty()) {
            menu.addRecentOpen(work->filePath(), false);
            Q_EMIT menu.refreshRecentOpens();
        }
        tab->closeTab();
        return;
    }
    UISaveMessageBox box(QStringLiteral("是否保存当前草稿？"));
    const int result = box.exec();
    if (result == 1) {
        // A work keeps its own path; only a never-saved one asks for a path. A cancelled dialog or
        // a failed `saveTo` leaves the work open.
        QString path = work->filePath();
        if (path.isEmpty()) {
            path = askSavePath(this, QStringLiteral("保存草稿"));
            if (path.isEmpty()) {
                return;
            }
        }
        if (!saveTo(this, work, path)) {
            return;
        }
    } else if (result == 0) {
        // closeWork marks a never-saved draft damaged (discarded later) and
        // returns a saved one to its document's state.
        work->closeWork();
    } else {
        // Any other answer counts as cancel: nothing is saved or closed.
        return;
    }
    tab->closeTab();
}

void ZovWorkArea::saveCurrent() {
    ZovWorkBook* book = currentWorkBook();
    EngineWork* work = currentWork();
    if (!currentTab() || !book || !work) {
        return;
    }
    // A room's work cannot be saved in place; it always goes to a private draft file chosen now.
    if (book->isTeam()) {
        const QString path = askSavePath(this, QStringLiteral("保存为私人草稿"));
        if (!path.isEmpty()) {
            saveRoomDraft(path);
        }
        return;
    }
    QString path = work->filePath();
    if (path.isEmpty()) {
        path = askSavePath(this, QStringLiteral("保存草稿"));
        if (path.isEmpty()) {
            return;
        }
    }
    saveTo(this, work, path);
}

void ZovWorkArea::saveCurrentAs() {
    EngineWork* work = currentWork();
    if (!currentTab() || !work) {
        return;
    }
    // This always asks, even for a work with a path; on success `saveTo` retitles the tab with the
    // new path.
    const QString path = askSavePath(this, QStringLiteral("另存为"));
    if (!path.isEmpty()) {
        saveTo(this, work, path);
    }
}

void ZovWorkArea::exportAs(const QString& format) {
    if (!currentTab()) {
        return;
    }
    // `format` serves both as the caption suffix and as the filter extension, e.g. "png" gives
    // "导出为png" and "*.png".
    const QString path = FileChooser::instance()->saveFileName(
        nullptr, QStringLiteral("导出为") + format, QString(), QStringLiteral("*.") + format);
    if (path.isEmpty()) {
        return;
    }
    // The animation writers run in the background and the canvas tells
    // their result itself.
    if (format == QLatin1String("gif") || format == QLatin1String("mp4")) {
        if (EngineWork* work = currentWork()) {
            if (format == QLatin1String("gif")) {
                work->exportGif(path);
            } else {
                work->exportVideo(path);
            }
        }
        return;
    }
    WaitingDialog box(QStringLiteral("正在导出..."), this, false, false);
    // The work is looked up again inside the box, and a missing work is reported as a failed
    // export.
    connect(&box, &WaitingDialog::go, &box, [this, &box, format, path] {
        EngineWork* work = currentWork();
        if (!work) {
            box.closeWithText(QStringLiteral("导出失败！"), 1000);
            return;
        }
        if (work->exportAs(format, path)) {
            box.closeWithDone(500);
        } else {
            box.closeWithText(QStringLiteral("导出失败！"), 1000);
        }
    });
    box.exec();
}

// Returns false when there is no work, when the warning is declined, or when the chooser is
// cancelled. Once the import tool is selected it returns true, even if the work has since closed.
bool ZovWorkArea::placePicture(const QString& path) {
    EngineWork* work = currentWork();
    if (!work) {
        return false;
    }
    const int limit = importImageLimit();
    // Only a count exactly equal to the limit raises the warning. At that point a 0 from the
    // dialog cancels, and any other answer goes on importing.
    if (work->picCount() == limit) {
        UIImportImgDialog dialog;
        if (dialog.execAsImportWarning(limit) == 0) {
            return false;
        }
    }
    QString chosen = path;
    if (chosen.isEmpty()) {
        chosen = FileChooser::instance()->openFileName(this, QStringLiteral("导入"), QString(),
                                                       QStringLiteral("图片(*.jpg;*.jpeg;*.png)"));
        if (chosen.isEmpty()) {
            return false;
        }
    }
    Tools::instance()->switchTool(Tool::ImportImage);
    // The work may have closed while the dialogs were open.
    if (EngineWork* still = currentWork()) {
        still->placeImageFile(chosen);
    }
    return true;
}

void ZovWorkArea::import() {
    if (currentTab()) {
        placePicture(QString());
    }
}

void ZovWorkArea::importImage(const QString& path) {
    // An empty path is skipped here, so this slot never opens the chooser; `import` is the one
    // that does.
    if (currentTab() && !path.isEmpty()) {
        placePicture(path);
    }
}

// Null, broken, damaged, saved and team drafts are skipped. Among the rest, only drafts not yet
// alerted become candidates, and each is flagged so it is offered just once. Returns true only
// when a recovery was started.
bool ZovWorkArea::checkRecover(QWidget* parent) {
    const QList<EngineDraft*> drafts = EngineRuntime::instance()->drafts();
    EngineDraft* candidate = nullptr;
    QList<EngineDraft*> unlisted;
    for (EngineDraft* draft : drafts) {
        if (!draft || draft->isBroken() || draft->isDamaged() || draft->isSaved() ||
            draft->isTeamDraft()) {
            continue;
        }
        if (!draft->hasRecoverAlert()) {
            draft->setRecoverAlert(true);
            // The most recently opened draft wins. E.g. unalerted drafts with open times 100 and
            // 200: the 200 one is offered, and both get flagged.
            if (!candidate || draft->lastOpenTime() > candidate->lastOpenTime()) {
                candidate = draft;
            }
        }
        // This applies to every surviving draft, alerted before or not, so drafts without a
        // document stay reachable from the recent list.
        if (draft->zovPath().isEmpty()) {
            unlisted.append(draft);
        }
    }
    setting::Menu& menu = Setting::instance()->menu;
    for (EngineDraft* draft : unlisted) {
        menu.addRecentOpen(draft->id(), true);
    }
    if (!unlisted.isEmpty()) {
        Q_EMIT menu.refreshRecentOpens();
    }
    if (!candidate) {
        return false;
    }
    UIRecoverMessageBox box(QStringLiteral("您有一个未正常保存的草稿，是否立即恢复？"), parent);
    const int result = box.exec();
    // Answer 1 recovers the draft; 3 opens the folder that holds its data; any other answer does
    // nothing.
    if (result == 1) {
        recoverDraft(candidate);
        return true;
    }
    if (result == 3) {
        const QString folder = QFileInfo(candidate->dataPath()).absolutePath();
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    }
    return false;
}
