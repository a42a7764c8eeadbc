#pragma once

#include <QList>

class ActionFragment;

// One painter's history in an ActionManager. Only `all` owns its entries;
// the other lists point into it. An entry is in at most one of undo, redo
// and fixed.
struct MemberHistory {
    // The local painter's entries numbered for the room, in transfer order.
    QList<ActionFragment*> transfer;
    // Undoable entries in effect, oldest first; the last is undone next.
    QList<ActionFragment*> undo;
    // Undone entries in the order they were undone; the last is redone next.
    QList<ActionFragment*> redo;
    // Entries that are neither undoable nor undo/redo markers.
    QList<ActionFragment*> fixed;
    // Every entry filed for the member and not yet trimmed, in filing order.
    QList<ActionFragment*> all;

    MemberHistory() = default;
    ~MemberHistory();
    MemberHistory(const MemberHistory&) = delete;
    MemberHistory& operator=(const MemberHistory&) = delete;

    // Empties every list and destroys the entries (no files touched).
    void clear();
};
