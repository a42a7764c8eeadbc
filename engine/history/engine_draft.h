#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "engine/history/draft_state.h"

// The handle of one draft folder under the drafts root ("drafts" in the cache
// folder): its id and paths, the recovery record in "recover.log", the event
// journal "event.log" and the markers "damage" and "alertrecover". The
// records inside the folder's "data" belong to DraftData.
//
// A process-wide draft list holds every draft found at start-up and every
// listed draft created since; the broken drafts found at start-up are kept
// apart and purged (folders deleted) later. GUI thread, except the purge.
class EngineDraft : public QObject {
public:
    explicit EngineDraft(QObject* parent = nullptr);
    // An unlisted draft is never put into the draft list.
    EngineDraft(bool unlisted, QObject* parent);
    ~EngineDraft() override;

    // The cache folder whose "drafts" holds the drafts. Until one is set,
    // the settings' cache folder is used.
    static void setCacheDir(const QString& dir);
    static QString cacheDir();
    static QString draftsRoot();

    static const QList<EngineDraft*>& drafts();
    static EngineDraft* find(const QString& id);
    // Builds the draft list and the broken-drafts list at start-up.
    static void loadAllDrafts();
    // Deletes the folders and objects of the broken drafts of the last
    // listing; nothing when there was none. Runs on the settings worker.
    static void purgeBrokenDrafts();
    static int brokenDraftCount();

    bool create(const QString& name);
    bool createTeamDraft(int roomId);
    bool createFromZov(const QString& documentPath, const QString& saveKey);
    // Binds to the existing folder of `id` under the drafts root. False, with
    // the draft broken, when it already has an id, the id is not a folder
    // name, the folder holds "damage", or a team draft is from an earlier day.
    bool load(const QString& id);

    QString id() const { return id_; }
    QString folderPath() const { return folderPath_; }
    QString dataPath() const { return dataPath_; }
    QString zovPath() const { return state_.zov; }
    QString name() const { return state_.draft; }
    QString saveKey() const { return state_.key; }
    qint64 lastOpenTime() const { return state_.lastOpenTime; }
    const DraftState& state() const { return state_; }
    bool isBroken() const { return broken_; }
    bool isDamaged() const;
    bool isSaved() const { return state_.save >= state_.change; }
    bool isTeamDraft() const { return id_.size() < 32; }
    bool isSaveKey(const QString& key) const { return state_.key == key; }
    bool hasRecoverAlert() const;

    // The work that has the draft open (not owned); null when none.
    QObject* ownerWork() const { return ownerWork_; }
    void setOwnerWork(QObject* work) { ownerWork_ = work; }

    void markChanged();
    // The draft was opened or saved: besides the state, both clear the
    // folder's temporary files of writes a kill cut short (the data folder's
    // own are cleared by its opening and saving).
    void touchLastOpenTime();
    bool markSaved(const QString& saveKey, const QString& documentPath);
    void revert();
    void markDamaged();
    void setRecoverAlert(bool on);
    void addLogPair(const QString& key, const QString& value);
    void writeEventLog();
    // Deletes the folder through the guarded remover, then forgets the key.
    void removeFolder();

private:
    bool createIn(const QString& id);
    bool loadUnder(const QString& root, const QString& id);
    void setPaths(const QString& root, const QString& id);
    void writeState();
    QString marker(const char* name) const;
    static void listFolder(const QString& root, bool keepWhole);

    QObject* ownerWork_ = nullptr;
    QString id_;
    QString root_;
    QString folderPath_;
    QString dataPath_;
    QStringList pendingPairs_;
    QString eventLogPath_;
    QString recoverLogPath_;
    DraftState state_;
    bool broken_ = false;
    bool listed_ = false;
};
