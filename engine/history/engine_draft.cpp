/*
 * Binds an EngineDraft to one draft folder and keeps that folder's recovery record, event journal
 * and markers in step with the draft's life. Each create function and load sets the id once and
 * derives every path through setPaths. Then it writes or reads the DraftState in recover.log,
 * whose change and save counters markChanged, markSaved and revert move afterwards. Journal
 * entries are gathered as key/value pairs by addLogPair and written by writeEventLog as one
 * timestamped line, so pairs must be added before the write that should carry them. Once broken_
 * is set, markChanged, markSaved, the marker setters and both journal methods do nothing.
 */
#include "engine/history/engine_draft.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "engine/history/draft_folder.h"
#include "engine/history/draft_leftovers.h"
#include "engine/protobuf/record_validators.h"
#include "foundation/file_utils.h"
#include "foundation/setting.h"

namespace {

const char kDamage[] = "damage";
const char kAlertRecover[] = "alertrecover";

// When the file system does not keep a birth time, the last write stands in
// for it.
QDateTime creationTimeOf(const QString& path) {
    const QFileInfo info(path);
    const QDateTime born = info.birthTime();
    return born.isValid() ? born : info.lastModified();
}

}  // namespace

// Refuses a handle that already has an id, so one object never moves to a second folder; the name
// reaches recover.log before the journal line that names it.
bool EngineDraft::create(const QString& name) {
    if (!id_.isEmpty())
        return false;
    if (!createIn(newDraftId()))
        return false;
    state_.draft = name;
    state_.lastOpenTime = QDateTime::currentSecsSinceEpoch();
    writeState();
    addLogPair(QStringLiteral("createDraft"), name);
    writeEventLog();
    return true;
}

// The id is "t", the room, "_" and the user id: room 42 for user 7 gives "t42_7", short enough for
// isTeamDraft's length test to tell it apart.
bool EngineDraft::createTeamDraft(int roomId) {
    // A room's work is the signed-in user's own: two accounts on one
    // computer never share its records (transfer list, users, sync position).
    if (!createIn(QStringLiteral("t%1_%2").arg(roomId).arg(Setting::instance()->user.id)))
        return false;
    // The display name is a fixed prefix followed by the room number.
    state_.draft = QStringLiteral("合画房间") + QString::number(roomId);
    state_.lastOpenTime = QDateTime::currentSecsSinceEpoch();
    writeState();
    addLogPair(QStringLiteral("create"), QString());
    writeEventLog();
    return true;
}

bool EngineDraft::createFromZov(const QString& documentPath, const QString& saveKey) {
    if (!id_.isEmpty())
        return false;
    if (!createIn(newDraftId()))
        return false;
    // The document path serves as both the display name and the zov path; the key is kept so
    // isSaveKey can match it later.
    state_.draft = documentPath;
    state_.zov = documentPath;
    state_.key = saveKey;
    state_.lastOpenTime = QDateTime::currentSecsSinceEpoch();
    writeState();
    addLogPair(QStringLiteral("createFromZov"), documentPath);
    addLogPair(QStringLiteral("key"), saveKey);
    writeEventLog();
    return true;
}

// Fails only when no drafts root is known; the data folder is made right away so the records
// inside it have a place.
bool EngineDraft::createIn(const QString& id) {
    const QString root = draftsRoot();
    if (root.isEmpty())
        return false;
    id_ = id;
    setPaths(root, id);
    ensureDir(dataPath_);
    return true;
}

void EngineDraft::setPaths(const QString& root, const QString& id) {
    root_ = root;
    folderPath_ = root + QLatin1Char('/') + id;
    dataPath_ = folderPath_ + QStringLiteral("/data");
    eventLogPath_ = folderPath_ + QStringLiteral("/event.log");
    recoverLogPath_ = folderPath_ + QStringLiteral("/recover.log");
}

bool EngineDraft::load(const QString& id) {
    return loadUnder(draftsRoot(), id);
}

bool EngineDraft::loadUnder(const QString& root, const QString& id) {
    // The id becomes a folder name: nothing that could lead out of the root.
    if (!id_.isEmpty() || root.isEmpty() || !validators::isSafeId(id)) {
        broken_ = true;
        return false;
    }
    id_ = id;
    setPaths(root, id);
    // A folder marked "damage" is refused before any of its records is read.
    if (QFileInfo::exists(marker(kDamage))) {
        broken_ = true;
        return false;
    }
    // A team draft's age is the creation time of its event.log; a folder without that file is
    // never judged expired.
    if (isTeamDraft() && QFileInfo::exists(eventLogPath_) &&
        isTeamDraftExpired(creationTimeOf(eventLogPath_), QDateTime::currentDateTime())) {
        broken_ = true;
        return false;
    }
    // The record is read only after every check passed; a missing recover.log gives the all-zero
    // record.
    state_ = DraftState::read(recoverLogPath_);
    addLogPair(QStringLiteral("load"), QString());
    writeEventLog();
    return true;
}

bool EngineDraft::isDamaged() const {
    // Also looks at the disk, so a "damage" marker written after loading still counts.
    return broken_ || (!folderPath_.isEmpty() && QFileInfo::exists(marker(kDamage)));
}

bool EngineDraft::hasRecoverAlert() const {
    return !folderPath_.isEmpty() && QFileInfo::exists(marker(kAlertRecover));
}

QString EngineDraft::marker(const char* name) const {
    return folderPath_ + QLatin1Char('/') + QLatin1String(name);
}

void EngineDraft::writeState() {
    if (!recoverLogPath_.isEmpty())
        state_.write(recoverLogPath_);
}

void EngineDraft::markChanged() {
    if (broken_)
        return;
    // With save 3 and change 3 this is true and change 4 is written; the next call sees save 3 and
    // change 4, so change 5 stays in memory only.
    const bool firstSinceSave = state_.save >= state_.change;
    ++state_.change;
    // Only the first unsaved change reaches the disk: from then on the file
    // shows change > save, which is all the recovery offer needs.
    if (firstSinceSave)
        writeState();
}

void EngineDraft::touchLastOpenTime() {
    state_.lastOpenTime = QDateTime::currentSecsSinceEpoch();
    writeState();
    // A state write that a kill cut short left its temporary file behind.
    removeLeftoverTemporaries(folderPath_);
}

bool EngineDraft::markSaved(const QString& saveKey, const QString& documentPath) {
    if (broken_)
        return false;
    // Only the first save sets the document path; later saves keep it.
    if (state_.zov.isEmpty())
        state_.zov = documentPath;
    state_.save = state_.change;
    state_.key = saveKey;
    writeState();
    removeLeftoverTemporaries(folderPath_);
    addLogPair(QStringLiteral("save"), documentPath);
    addLogPair(QStringLiteral("key"), saveKey);
    writeEventLog();
    return true;
}

// Dropping the count back to save makes isSaved true again; the journal line names the saved
// document and key.
void EngineDraft::revert() {
    state_.change = state_.save;
    writeState();
    addLogPair(QStringLiteral("revert"), state_.zov);
    addLogPair(QStringLiteral("key"), state_.key);
    writeEventLog();
}

void EngineDraft::markDamaged() {
    if (broken_ || folderPath_.isEmpty())
        return;
    addLogPair(QStringLiteral("damage"), QString());
    writeEventLog();
    const QByteArray text(kDamage);
    // The marker's content is its own name; load and isDamaged test only that the file exists.
    writeRawFile(marker(kDamage), text.constData(), text.size());
}

void EngineDraft::setRecoverAlert(bool on) {
    if (broken_ || folderPath_.isEmpty())
        return;
    addLogPair(QStringLiteral("alertrecover"), on ? QStringLiteral("1") : QStringLiteral("0"));
    writeEventLog();
    if (on) {
        const QByteArray text(kAlertRecover);
        writeRawFile(marker(kAlertRecover), text.constData(), text.size());
    } else {
        QFile::remove(marker(kAlertRecover));
    }
}

void EngineDraft::addLogPair(const QString& key, const QString& value) {
    if (broken_)
        return;
    pendingPairs_ << key << value;
}

void EngineDraft::writeEventLog() {
    if (broken_)
        return;
    QString line =
        QStringLiteral("[time=%1]")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    // The i + 1 bound drops a trailing key without a value: three pending entries write one pair.
    for (int i = 0; i + 1 < pendingPairs_.size(); i += 2)
        line += QStringLiteral("[%1=%2]").arg(pendingPairs_.at(i), pendingPairs_.at(i + 1));
    line += QLatin1Char('\n');
    // Pending pairs are cleared even when there is no journal path, so they never pile up on a
    // handle without a folder.
    pendingPairs_.clear();
    if (eventLogPath_.isEmpty())
        return;
    QFile log(eventLogPath_);
    if (log.open(QIODevice::WriteOnly | QIODevice::Append))
        log.write(line.toUtf8());
}

void EngineDraft::removeFolder() {
    if (!folderPath_.isEmpty())
        removeDraftFolder(folderPath_, root_);
    // Forgetting the key makes isSaveKey fail for the key of the deleted folder.
    state_.key.clear();
}
