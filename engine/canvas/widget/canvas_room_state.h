#pragma once

#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <deque>
#include <memory>
#include <vector>

#include "engine/canvas/widget/core_function_widget.h"
#include "engine/history/action_fragment.h"
#include "team/chunk_reassembly.h"
#include "team/room_records.h"
#include "team/tandem_helper.h"

// What a team-room canvas keeps of its room: the room record, the load and
// sequence state, the messages that wait for the history, the senders'
// unfinished chunks and the way out to the socket. GUI thread only.
struct CanvasRoomState {
    QSharedPointer<RoomInitData> data;
    bool loadStarted = false;
    // The history replay has caught up: broadcasts and answers apply at once.
    bool liveReady = false;
    bool firstHistoryReplay = true;
    int lastSentTransferNumber = -1;
    // Broadcasts (PaintData) and answers (SendPaintDataResponse) waiting, in
    // arrival order, each once.
    std::deque<std::unique_ptr<QObject>> pending;
    // History items that came while a save ran; never applied.
    std::vector<std::unique_ptr<QObject>> held;
    ChunkReassembler chunks;
    QPointer<TandemHelper> helper;
    CoreFunctionWidget::RoomSender sender;
    // The signed-in painter's nick when the canvas was made.
    QString nick;
    // Transfer entries brought back from the draft's records: the transfer
    // list points at them until the room confirms them.
    std::vector<std::unique_ptr<ActionFragment>> restoredTransfer;
    bool draining = false;
};
