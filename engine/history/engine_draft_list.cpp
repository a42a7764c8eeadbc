// The process-wide lists of drafts: construction and destruction keep the
// draft list; the start-up listing and the purge of broken drafts.
#include <QDir>
#include <QFileInfo>
#include <QMutex>

#include "engine/history/draft_folder.h"
#include "engine/history/engine_draft.h"
#include "foundation/setting.h"
#include "foundation/setting_runtime.h"

namespace {

QList<EngineDraft*>& draftList() {
    static QList<EngineDraft*> list;
    return list;
}

// Made by the start-up listing, owned here until the purge. Touched by the
// GUI thread at start-up and by the settings worker once, later, so the
// pointer is only read or swapped under the mutex.
QList<EngineDraft*>* brokenList = nullptr;
QMutex brokenListMutex;

QMutex cacheDirMutex;
QString cacheDirValue;

}  // namespace

EngineDraft::EngineDraft(QObject* parent) : EngineDraft(false, parent) {}

EngineDraft::EngineDraft(bool unlisted, QObject* parent) : QObject(parent) {
    if (!unlisted) {
        draftList().append(this);
        listed_ = true;
    }
}

EngineDraft::~EngineDraft() {
    // Broken drafts die on the settings worker and were never listed: they
    // must not look into the list, which belongs to the GUI thread.
    if (listed_)
        draftList().removeOne(this);
}

void EngineDraft::setCacheDir(const QString& dir) {
    QMutexLocker lock(&cacheDirMutex);
    cacheDirValue = dir;
}

QString EngineDraft::cacheDir() {
    {
        QMutexLocker lock(&cacheDirMutex);
        if (!cacheDirValue.isEmpty())
            return cacheDirValue;
    }
    return Setting::instance()->runTime.cacheDir;
}

QString EngineDraft::draftsRoot() {
    return draftsRootOf(cacheDir());
}

const QList<EngineDraft*>& EngineDraft::drafts() {
    return draftList();
}

EngineDraft* EngineDraft::find(const QString& id) {
    for (EngineDraft* d : draftList()) {
        if (d->id() == id)
            return d;
    }
    return nullptr;
}

void EngineDraft::listFolder(const QString& root, bool keepWhole) {
    const QStringList names =
        QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    for (const QString& name : names) {
        auto* d = new EngineDraft(true, nullptr);
        if (!d->loadUnder(root, name)) {
            brokenList->append(d);
        } else if (keepWhole) {
            d->listed_ = true;
            draftList().append(d);
        } else {
            delete d;
        }
    }
}

void EngineDraft::loadAllDrafts() {
    QMutexLocker lock(&brokenListMutex);
    if (!brokenList)
        brokenList = new QList<EngineDraft*>;
    const QString cacheRoot = draftsRoot();
    listFolder(cacheRoot, true);
    // Drafts left in the data folder after the cache folder was moved cannot
    // be opened from the new root; only the broken ones (all of them were
    // marked damaged by the move) are kept, for the purge.
    QString dataDir = Setting::instance()->runTime.dataDir;
    if (dataDir.isEmpty())
        dataDir = setting::RunTime::computeDataDir();
    const QString dataRoot = draftsRootOf(dataDir);
    if (!dataRoot.isEmpty() &&
        QFileInfo(dataRoot).canonicalFilePath() != QFileInfo(cacheRoot).canonicalFilePath())
        listFolder(dataRoot, false);
}

void EngineDraft::purgeBrokenDrafts() {
    // Taken out first: once a folder is gone, nobody may still count it.
    QList<EngineDraft*>* taken = nullptr;
    {
        QMutexLocker lock(&brokenListMutex);
        taken = brokenList;
        brokenList = nullptr;
    }
    if (!taken)
        return;
    for (EngineDraft* d : *taken) {
        d->removeFolder();
        delete d;
    }
    delete taken;
}

int EngineDraft::brokenDraftCount() {
    QMutexLocker lock(&brokenListMutex);
    return brokenList ? brokenList->size() : 0;
}
