#pragma once

#include <QDateTime>
#include <QString>

// Helpers around the folders that hold drafts.

// A new random UUID as 32 lower-case hexadecimal digits: a draft id, or the
// key of one save.
QString newDraftId();

// Removes a draft folder and everything in it, but only when `path` is a
// direct child of the canonical `draftsRoot` (neither the root itself nor
// anything deeper or elsewhere). Symbolic links are never followed: a link in
// the folder, or in place of the folder, is removed as a link. False when the
// guard refused or something could not be removed.
bool removeDraftFolder(const QString& path, const QString& draftsRoot);

// A team draft lives for the calendar day on which it was created: true when
// at least one local midnight lies between `created` and `now`.
bool isTeamDraftExpired(const QDateTime& created, const QDateTime& now);

// "drafts" inside a cache or data folder.
QString draftsRootOf(const QString& folder);
