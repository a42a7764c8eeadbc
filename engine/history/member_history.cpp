/*
 * Empties the non-owning lists first, then deletes the entries that `all` owns.
 */
#include "engine/history/member_history.h"

#include "engine/history/action_fragment.h"

MemberHistory::~MemberHistory() {
    clear();
}

void MemberHistory::clear() {
    transfer.clear();
    undo.clear();
    redo.clear();
    fixed.clear();
    qDeleteAll(all);
    all.clear();
}
