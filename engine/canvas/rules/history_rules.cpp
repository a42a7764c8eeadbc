/*
 * Holds the canvas's history, replay and publish decisions as plain functions. entryLimit,
 * replayScale, publishCrop and deviceText each map their inputs to one value. trimHistory works on
 * an ActionManager's member records: it moves the oldest undo entries into permanent history
 * through makePermanent, which also appends their actions to a DrawData, and then destroys the
 * entries that fall before the first one still kept. It returns the data file paths of every entry
 * it collected and leaves their deletion to its caller.
 */
#include "engine/canvas/rules/history_rules.h"

#include <QSet>
#include <algorithm>
#include <climits>

#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/member_history.h"
#include "engine/history/paint_cache_manager.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "foundation/image_utils.h"

namespace historyrules {

int entryLimit(bool teamRoom) {
    return teamRoom ? PaintCacheManager::kMaxRoomEntries : PaintCacheManager::kMaxEntries;
}

float replayScale(int maxTextureSize, int maxCanvasSize) {
    if (maxCanvasSize <= 0 || maxTextureSize >= maxCanvasSize) {
        return 1.0f;
    }
    // Example: a texture limit of 4096 and a largest side of 8192 give 4086 / 8192, about 0.499.
    return float(maxTextureSize - 10) / float(maxCanvasSize);
}

PublishCrop publishCrop(int width, int height) {
    PublishCrop crop;
    crop.cutWidth = width;
    crop.cutHeight = height;
    // Only the cut sides change: under case 1 a 100-wide picture gets cutHeight 200, and under
    // case 2 a 100-tall one gets cutWidth 200; cutX and cutY stay 0, and any other case leaves
    // filled false.
    switch (extremeAspect(width, height)) {
        case 1:
            crop.cutHeight = int(double(width) * 2.0);
            crop.filled = true;
            break;
        case 2:
            crop.cutWidth = int(double(height) * 2.0);
            crop.filled = true;
            break;
        default:
            break;
    }
    return crop;
}

QString deviceText(int canvasWidth, int canvasHeight) {
    return QStringLiteral("PC %1x%2").arg(canvasWidth).arg(canvasHeight);
}

namespace {

// Appends the member's non-undoable entries numbered up to `number` (leaving
// the fixed list), then `entry`, to the permanent history.
void makePermanent(MemberHistory& member, ActionFragment* entry, DrawData* work) {
    // Fixed entries numbered at or below `entry` leave member.fixed even when `work` is null, so a
    // later call cannot append them again; sorting puts their actions into `work` in number order,
    // ahead of `entry`'s own.
    QList<ActionFragment*> earlier;
    for (auto it = member.fixed.begin(); it != member.fixed.end();) {
        if ((*it)->number() <= entry->number()) {
            earlier.append(*it);
            it = member.fixed.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(earlier.begin(), earlier.end(), [](const ActionFragment* a, const ActionFragment* b) {
        return a->number() < b->number();
    });
    if (!work) {
        return;
    }
    for (ActionFragment* e : earlier) {
        if (e->action()) {
            work->add_allactions()->CopyFrom(*e->action());
        }
    }
    if (entry->action()) {
        work->add_allactions()->CopyFrom(*entry->action());
    }
}

}  // namespace

TrimResult trimHistory(ActionManager& history, int key, DrawData* work, qint64 cacheBytes,
                       bool teamRoom, const QString& cacheFolder) {
    TrimResult result;
    MemberHistory* member = history.findUserRecord(key);
    if (!member) {
        return result;
    }
    const int limit = entryLimit(teamRoom);
    // Negative when the cache is under its limit, so the byte pass below never starts and only the
    // entry count can trigger trimming.
    const qint64 excess = cacheBytes - kMaxCacheBytes;
    QList<ActionFragment*>& undo = member->undo;
    QList<ActionFragment*>& redo = member->redo;
    if (cacheBytes <= kMaxCacheBytes && undo.size() + redo.size() <= limit) {
        return result;
    }
    result.trimmed = true;
    qint64 freed = 0;
    QList<ActionFragment*> collected;

    auto moveOldestUndo = [&]() {
        ActionFragment* oldest = undo.takeFirst();
        freed += oldest->cachedBytes();
        collected.append(oldest);
        makePermanent(*member, oldest, work);
        ++result.madePermanent;
    };
    // Count pass: a limit of 5 with 4 undo and 3 redo entries moves the 2 oldest undo entries.
    // Redo entries are never moved, so with an empty undo list the count can stay over the limit.
    while (undo.size() + redo.size() > limit && !undo.isEmpty()) {
        moveOldestUndo();
    }

    // Byte pass: the local member's undo entries that can still be undone are flagged cannot-undo,
    // front first, and their bytes are counted until the freed bytes reach the excess; the flagged
    // entries stay in their lists.
    if (freed < excess) {
        MemberHistory* local = history.findUserRecord(history.localMemberKey());
        bool reachedEnd = true;
        if (local) {
            for (ActionFragment* e : local->undo) {
                if (freed >= excess) {
                    reachedEnd = false;
                    break;
                }
                if (!e->cannotUndo.load(std::memory_order_acquire)) {
                    freed += e->cachedBytes();
                    e->cannotUndo.store(true, std::memory_order_release);
                    collected.append(e);
                    ++result.flaggedCannotUndo;
                }
            }
        }
        // Only when the local list ran out without covering the excess does every remaining undo
        // entry of member `key` become permanent; an entry already flagged above is collected only
        // once.
        if (reachedEnd && freed < excess) {
            while (!undo.isEmpty()) {
                ActionFragment* oldest = undo.first();
                if (!collected.contains(oldest)) {
                    collected.append(oldest);
                }
                undo.removeFirst();
                makePermanent(*member, oldest, work);
                ++result.madePermanent;
            }
        }
    }

    // The first entry to keep is the oldest undo entry, else the last redo entry; with both lists
    // empty it is INT_MAX, so all of member->all is dropped.
    qint32 keepFrom = INT_MAX;
    if (!undo.isEmpty()) {
        keepFrom = undo.first()->number();
    } else if (!redo.isEmpty()) {
        keepFrom = redo.last()->number();
    }

    for (ActionFragment* e : collected) {
        result.filesToRemove.append(itemDataFilePaths(cacheFolder, *e));
    }
    // Entries dropped from the front of the member's list leave every list
    // that may still point at them before they are destroyed.
    QSet<ActionFragment*> dropped;
    while (!member->all.isEmpty() && member->all.first()->number() < keepFrom) {
        dropped.insert(member->all.takeFirst());
    }
    auto without = [&dropped](QList<ActionFragment*>& list) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&dropped](ActionFragment* e) { return dropped.contains(e); }),
                   list.end());
    };
    without(member->undo);
    without(member->redo);
    without(member->fixed);
    without(member->transfer);
    qDeleteAll(dropped);
    return result;
}

}  // namespace historyrules
