// Ordering a team room's history before its first replay: what fell out of
// each member's undo window becomes permanent (allActions, replayed without
// filing), the rest becomes the window (redoUndoActions, replayed with
// filing, so every member's history ends up holding the steps that can still
// be undone or redone).
#include <google/protobuf/any.pb.h>

#include <QList>
#include <QMap>
#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "engine/history/action_fragment.h"
#include "engine/history/draft_data.h"
#include "engine/history/replay_manager.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/history_entry.h"

namespace {

// Steps a member of a team room can undo.
constexpr int kTeamUndoDepth = 5;

struct MemberLists {
    QList<ActionFragment*> done;        // undoable steps in effect, oldest first
    QList<ActionFragment*> undone;      // most recently undone last
    QList<ActionFragment*> properties;  // property-only records, oldest first
    QList<ActionFragment*> pending;     // from the oldest item still in the window
};

}  // namespace

bool isPropertyOnlyAction(const google::protobuf::Any& record) {
    UnwrappedEntry e;
    unwrapHistoryEntry(record, &e);
    switch (e.type) {
        case RecordType::ScaleAction:
        case RecordType::HideShowAction:
        case RecordType::LockLayerAlphaAction:
        case RecordType::ChangeBgVisibleAction:
            return true;
        default:
            return false;
    }
}

bool redoUndoItemLess(const ActionFragment* a, const ActionFragment* b) {
    return a->number() < b->number();
}

void ReplayManager::prepareTeamReplay() {
    DrawData* work = draft_ ? draft_->workDrawData() : nullptr;
    if (!work) {
        return;
    }
    std::vector<google::protobuf::Any> sequence;
    sequence.reserve(size_t(work->redoundoactions_size() + work->otherreplayactions_size()));
    sequence.insert(sequence.end(), work->redoundoactions().begin(), work->redoundoactions().end());
    sequence.insert(sequence.end(), work->otherreplayactions().begin(),
                    work->otherreplayactions().end());

    std::vector<std::unique_ptr<ActionFragment>> items;
    QMap<int, MemberLists> members;
    auto makePermanent = [work](const ActionFragment* item) {
        *work->add_allactions() = *item->action();
    };
    int n = 0;
    for (const google::protobuf::Any& record : sequence) {
        ++n;
        UnwrappedEntry e;
        if (!unwrapHistoryEntry(record, &e) || !e.wrapped) {
            continue;  // not a room record: dropped
        }
        items.push_back(std::make_unique<ActionFragment>(n, new google::protobuf::Any(record)));
        ActionFragment* item = items.back().get();
        MemberLists& m = members[e.key];
        m.pending.append(item);
        if (e.type == RecordType::RedoUndoMsg) {
            RedoUndoMsg marker;
            e.record.UnpackTo(&marker);
            if (marker.undo()) {
                if (!m.done.isEmpty()) {
                    m.undone.append(m.done.takeLast());
                }
            } else if (!m.undone.isEmpty()) {
                m.done.append(m.undone.takeLast());
            }
            continue;
        }
        if (isPropertyOnlyAction(record)) {
            m.properties.append(item);
            continue;
        }
        // A new step ends the redo chain.
        m.undone.clear();
        m.done.append(item);
        while (m.done.size() + m.undone.size() > kTeamUndoDepth && !m.done.isEmpty()) {
            ActionFragment* oldest = m.done.takeFirst();
            while (!m.properties.isEmpty() && m.properties.first()->number() <= oldest->number()) {
                makePermanent(m.properties.takeFirst());
            }
            makePermanent(oldest);
        }
        int boundary = INT_MAX;
        if (!m.done.isEmpty()) {
            boundary = m.done.first()->number();
        } else if (!m.undone.isEmpty()) {
            boundary = m.undone.last()->number();
        }
        // Property records older than the window would otherwise leave the
        // window with nothing to take them to allActions later.
        while (!m.properties.isEmpty() && m.properties.first()->number() < boundary) {
            makePermanent(m.properties.takeFirst());
        }
        while (!m.pending.isEmpty() && m.pending.first()->number() < boundary) {
            m.pending.removeFirst();
        }
    }

    QList<ActionFragment*> window;
    for (const MemberLists& m : members) {
        window += m.pending;
    }
    std::stable_sort(window.begin(), window.end(), redoUndoItemLess);

    work->clear_redoundoactions();
    for (const ActionFragment* item : window) {
        *work->add_redoundoactions() = *item->action();
    }
    draft_->clearLiveQueue();

    mainCount_ = work->allactions_size();
    windowCount_ = work->redoundoactions_size();
    progressTotal_ = mainCount_ + windowCount_;
}
