// The canvas side of a team room: the room's data and members, the load of
// the room's work, the upload of the local member's entries, and what the
// room sends back (live paint, answers to own submissions, the history),
// applied strictly in the room's paint sequence through the live replay.

#include <QDebug>
#include <QDir>
#include <QTimer>
#include <algorithm>

#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/notices/toast.h"
#include "engine/canvas/widget/canvas_room_state.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/draft_data.h"
#include "engine/history/draft_package.h"
#include "engine/history/frame_list_model.h"
#include "engine/history/member_history.h"
#include "engine/history/replay_manager.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/ExportDraftInfoModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/history_entry.h"
#include "engine/protobuf/pen_id.h"
#include "engine/protobuf/record_validators.h"
#include "engine/protobuf/team_batch.h"
#include "engine/render/brush_registry.h"
#include "engine/render/layer.h"
#include "team/paint_frames.h"

namespace {

// Toast shown when checkControl refuses the local member.
const char kNoControl[] = "您没有控制权，无法操作";
// Speed set on the manager once it fast-forwards through the room history.
constexpr int kHistoryReplaySpeed = 32;

// The room canvas's new draft: portrait, as a phone member sees it.
constexpr int kRoomCanvasWidth = 720;
constexpr int kRoomCanvasHeight = 1280;
// Passed unchanged to both setupCanvas and setCanvasSize.
constexpr int kRoomRateType = 7;

}  // namespace

// ---- Accessors ------------------------------------------------------------------

TandemHelper* CoreFunctionWidget::teamHelper() const {
    return room_ ? room_->helper.data() : nullptr;
}

void CoreFunctionWidget::setRoomSender(RoomSender sender) {
    if (room_) {
        room_->sender = std::move(sender);
    }
}

QSharedPointer<RoomInitData> CoreFunctionWidget::room() const {
    return room_ ? room_->data : QSharedPointer<RoomInitData>();
}

// The last room paint sequence applied, kept in the draft's info; 0 without a draft.
int CoreFunctionWidget::roomSyncPos() const {
    return draftData_ ? draftData_->info()->syncpos() : 0;
}

bool CoreFunctionWidget::roomLiveReady() const {
    return room_ && room_->liveReady;
}

int CoreFunctionWidget::pendingRoomMessageCount() const {
    return room_ ? int(room_->pending.size()) : 0;
}

QMap<int, Layer*> CoreFunctionWidget::memberLayers() const {
    QMap<int, Layer*> layers;
    if (!memberTable_) {
        return layers;
    }
    for (auto it = memberTable_->states.cbegin(); it != memberTable_->states.cend(); ++it) {
        // Members whose state is null map to null rather than being left out.
        layers.insert(it.key(), it.value() ? it.value()->displayLayer : nullptr);
    }
    return layers;
}

bool CoreFunctionWidget::isMemberLayerVisible(int key) const {
    MemberPaintState* state = memberTable_ ? memberTable_->state(key) : nullptr;
    return state && state->displayLayer && state->displayLayer->isVisible();
}

void CoreFunctionWidget::setLayerVisibleOfMember(int key, bool visible) {
    MemberPaintState* state = memberTable_ ? memberTable_->state(key) : nullptr;
    if (!state || !state->displayLayer) {
        return;
    }
    GlContextGuard guard(this);
    state->displayLayer->setVisible(visible);
    composeRegion(nullptr, -1);
    requestRedraw();
}

// ---- Control -------------------------------------------------------------------

bool CoreFunctionWidget::roomUserControls(int key, int userId) const {
    // User 0 never controls a key.
    if (!room_ || !room_->data || userId == 0) {
        return false;
    }
    bool controlled = false;
    // Explicit controls come first. If any control names the key, only its users may paint there,
    // even against the seated member. For example, key 3 with controls for users 10 and 11 refuses
    // user 12 even when 12 holds that seat.
    for (const LayerControl& control : room_->data->controls) {
        if (control.layerId == key) {
            controlled = true;
            if (control.userId == userId) {
                return true;
            }
        }
    }
    if (controlled) {
        return false;
    }
    // Without controls, the first member seated on the key decides.
    for (const RoomMember& member : room_->data->members) {
        if (member.layerId == key) {
            return member.memberId == userId;
        }
    }
    return false;
}

bool CoreFunctionWidget::checkControl() {
    if (!inTeamRoom_) {
        // Outside a room every operation is allowed.
        return true;
    }
    if (roomUserControls(localMemberKey_, userId_)) {
        return true;
    }
    showToast(QString::fromUtf8(kNoControl), this);
    return false;
}

void CoreFunctionWidget::setRoomMemberUser(int key, int userId) {
    if (!room_) {
        return;
    }
    if (!room_->data) {
        // The room data is made when missing, so a member can be recorded before the room's data
        // arrives.
        room_->data.reset(new RoomInitData);
    }
    // The first member on the seat gets the user. A seat nobody holds is appended.
    for (RoomMember& member : room_->data->members) {
        if (member.layerId == key) {
            member.memberId = userId;
            return;
        }
    }
    RoomMember member;
    member.layerId = key;
    member.memberId = userId;
    room_->data->members.append(member);
}

// ---- Room data and members --------------------------------------------------------

void CoreFunctionWidget::setRoomData(QSharedPointer<RoomInitData> data) {
    if (!room_) {
        return;
    }
    // Null data keeps the current data. The load starts at most once, and only after loaded_ and
    // with room data present.
    if (data) {
        room_->data = data;
        if (data->room) {
            roomPaintVersion_ = data->room->paintVersion;
            roomUserLimit_ = data->room->userLimit;
        }
    }
    if (loaded_ && room_->data && !room_->loadStarted) {
        startRoomLoad();
    }
}

void CoreFunctionWidget::replaceRoomData(QSharedPointer<RoomInitData> data) {
    if (!room_ || !data) {
        return;
    }
    // Before the load this behaves like setRoomData. After it, members are rebuilt without new
    // layers and the history is asked for again. userLimit is not updated here.
    if (!room_->loadStarted) {
        setRoomData(data);
        return;
    }
    room_->data = data;
    if (data->room) {
        roomPaintVersion_ = data->room->paintVersion;
    }
    buildMemberStates(data->members, false);
    requestRoomHistory();
}

void CoreFunctionWidget::upsertRoomMember(const RoomMember& member) {
    if (!room_ || !room_->data) {
        return;
    }
    QList<RoomMember>& members = room_->data->members;
    auto it = std::find_if(members.begin(), members.end(),
                           [&](const RoomMember& m) { return m.layerId == member.layerId; });
    if (it != members.end()) {
        *it = member;
    } else {
        members.append(member);
    }
    // States are rebuilt only once the load has begun and the canvas is ready.
    if (room_->loadStarted && canvasReady_) {
        buildMemberStates(members, false);
    }
}

void CoreFunctionWidget::removeRoomMemberByUser(const RoomUserNotice& notice) {
    if (!room_ || !room_->data) {
        return;
    }
    // Marks the user offline but leaves the user on the seat.
    for (RoomMember& member : room_->data->members) {
        if (member.memberId == notice.userId) {
            member.tcpStatus = RoomMember::kOffline;
        }
    }
}

void CoreFunctionWidget::removeRoomMemberByKey(int memberId) {
    if (!room_ || !room_->data) {
        return;
    }
    // Matches on memberId and also clears it, so the seat is left without a user.
    for (RoomMember& member : room_->data->members) {
        if (member.memberId == memberId) {
            member.tcpStatus = RoomMember::kOffline;
            member.memberId = 0;
        }
    }
}

void CoreFunctionWidget::buildMemberStates(const QList<RoomMember>& members, bool giveLayers) {
    GlContextGuard guard(this);
    BrushRegistry* brushes = BrushRegistry::instance();
    for (const RoomMember& member : members) {
        const int key = member.layerId;
        history()->userRecord(key);
        // The seat is claimed only while localMemberKey_ is still 0, so the move happens once.
        if (member.memberId != 0 && member.memberId == userId_ && localMemberKey_ == 0) {
            // The local painter's brushes move from the solo key to its seat.
            if (Brush* pen = brushes->memberBrush(0)) {
                brushes->setMemberBrush(key, pen);
            }
            if (Brush* leaf = brushes->memberLeafBrush(0)) {
                brushes->setMemberLeafBrush(key, new Brush(*leaf));
            }
            localMemberKey_ = key;
            memberTable_->localMemberKey = key;
            actionManager_->setLocalMemberKey(key);
            brushes->setCurrentMemberKey(key);
        }
        ensureMemberState(MemberInfo{key, member.nick, member.memberId});
        // With giveLayers, a member without layers gets one in the selected frame (0 without a
        // frame list), named after its key. It becomes current if the member has no current layer.
        if (giveLayers && compositor_ && compositor_->layers(key)->isEmpty()) {
            const int frameId = frameList_ ? frameList_->selFrameId() : 0;
            if (Layer* layer =
                    insertLayer(key, member.memberId, frameId, QString(), QString(), true, false)) {
                layer->setName(std::to_string(key));
                if (!compositor_->currentLayer(key)) {
                    compositor_->setCurrentLayer(key, layer);
                }
            }
        }
    }
    emit memberChanged();
}

// Runs only when the local transfer queue is empty. It rebuilds the queue from the saved transfer
// actions, numbered from transferbeginnumber up, so a begin of 40 with three actions gives 40, 41
// and 42. room_->restoredTransfer owns the fragments, while local->transfer holds the raw
// pointers.
void CoreFunctionWidget::restoreTransferQueue() {
    MemberHistory* local = history()->userRecord(localMemberKey_);
    DrawData* work = draftData_ ? draftData_->workDrawData() : nullptr;
    if (!local || !local->transfer.isEmpty() || !work) {
        return;
    }
    const int begin = work->transferbeginnumber();
    for (int i = 0; i < work->transferactions_size(); ++i) {
        auto fragment = std::make_unique<ActionFragment>(
            begin + i, new google::protobuf::Any(work->transferactions(i)));
        fragment->transferNumber = begin + i;
        local->transfer.append(fragment.get());
        room_->restoredTransfer.push_back(std::move(fragment));
    }
}

// ---- Loading the room's work -----------------------------------------------------------

void CoreFunctionWidget::startRoomLoad() {
    // Set first so setRoomData cannot start a second load.
    room_->loadStarted = true;
    QString message;
    std::unique_ptr<DraftData> onDisk =
        dataFolder_.isEmpty() ? nullptr : loadDraftData(dataFolder_, message);
    if (onDisk) {
        draftData_ = std::move(onDisk);
        if (loadDraft()) {
            return;  // the recovery creates the live replay and asks for the history
        }
    }
    // Any draft still held here, such as one that failed to load, is deleted with its folder
    // before a fresh one is made.
    if (draftData_) {
        draftData_->deleteFolder();
        draftData_.reset();
    }
    if (!dataFolder_.isEmpty()) {
        QDir().mkpath(dataFolder_);
    }
    DraftRoom room;
    room.id = room_->data->room ? room_->data->room->id : 0;
    room.paintVersion = room_->data->room ? room_->data->room->paintVersion : 0;
    draftData_ = DraftData::create(&room);
    draftData_->setDataPath(dataFolder_);
    // Rooms at paint version 1 or below mark both the work and saved data with creation version 0.
    if (room.paintVersion <= 1) {
        draftData_->workDrawData()->set_createver(0);
        draftData_->savedDrawData()->set_createver(0);
    }
    setupCanvas(kRoomCanvasWidth, kRoomCanvasHeight, kRoomRateType, true);
    // When the canvas could not be set up, there is no manager and no history request.
    if (!canvasReady_) {
        return;
    }
    ExportDraftInfo* info = draftData_->info();
    info->set_activename(draftPath_.toStdString());
    info->set_activeid(-1);
    draftData_->setCanvasSize(canvasWidth_, canvasHeight_, frameWidth_, frameHeight_, kRoomRateType,
                              true);
    // The fresh draft gets a live manager and asks for the room's whole history from sync position
    // 0.
    createReplayManager(1.0f, float(canvasWidth_), float(canvasHeight_), false, true);
    requestRoomHistory();
}

void CoreFunctionWidget::requestRoomHistory() {
    if (!room_ || !draftData_) {
        return;
    }
    // Broadcasts and responses wait in the pending queue until the history replay's callback sets
    // this again.
    room_->liveReady = false;
    const int roomId = room_->data && room_->data->room ? room_->data->room->id : 0;
    emit notifyGetMPHistoryData(roomSyncPos(), roomId);
}

// ---- Sending -------------------------------------------------------------------------

bool CoreFunctionWidget::sendRoomFrames(const QList<QByteArray>& frames) {
    // Stops at the first frame that fails, and frames before it have already gone out. With three
    // frames and a failing second, the first is sent, the third is never tried, and false comes
    // back.
    for (const QByteArray& frame : frames) {
        if (!room_ || !room_->sender || !room_->sender(frame)) {
            qWarning() << "room: a frame could not be sent; the entries go again with the next "
                          "upload";
            return false;
        }
    }
    return true;
}

void CoreFunctionWidget::sendUserInfoToRoom() {
    DrawData* work = draftData_ ? draftData_->workDrawData() : nullptr;
    // Skipped once the room has acknowledged this user, which takeRoomResponse records in users.
    if (!work || work->users().count(userId_) > 0) {
        return;
    }
    sendRoomFrames(makeUserInfoFrames(localMemberKey_, userId_, room_->nick, 0));
}

void CoreFunctionWidget::sendBrushToRoom(const DrawLine& line, int paintVersion,
                                         std::vector<BrushMsg>* brushMsgs, QList<int>* penIds) {
    const auto& infos = draftData_->workBrushData()->brushinfos();
    const auto it = infos.find(line.penid());
    // Unknown pens, and pens the room has already acknowledged, are skipped.
    if (it == infos.end() || it->second.brush().mpsend()) {
        return;
    }
    int pen = 0;
    // A pen whose certificate cannot be read, or that was already handled in this upload, is sent
    // once at most.
    if (!certificateFromPenId(QString::fromStdString(line.penid()), &pen) ||
        penIds->contains(pen)) {
        return;
    }
    penIds->append(pen);
    // Paint versions below 3 send the brush straight away. Later versions gather it into the
    // batch.
    if (paintVersion < 3) {
        sendRoomFrames(makeBrushFrames(it->second.brush(), pen));
    } else {
        BrushMsg msg;
        makeBatchBrushMsg(it->second.brush(), pen, &msg);
        brushMsgs->push_back(msg);
    }
}

void CoreFunctionWidget::sendHistoryEntryToRoom(int /*key*/) {
    // Cleared on entry, whether or not anything is sent.
    uploadPending_ = false;
    if (!room_ || !draftData_) {
        return;
    }
    MemberHistory* local = history()->findUserRecord(localMemberKey_);
    if (!local || local->transfer.isEmpty()) {
        return;
    }
    DrawData* work = draftData_->workDrawData();
    work->set_transfermarknumber(local->transfer.last()->transferNumber);
    QVector<int> numbers;
    numbers.reserve(local->transfer.size());
    for (const ActionFragment* entry : local->transfer) {
        numbers.append(entry->transferNumber);
    }
    // The batch holds indices into local->transfer, not transfer numbers. first and last below
    // read the numbers back.
    const QVector<int> batch = pickBatchEntries(numbers, room_->lastSentTransferNumber);
    if (batch.isEmpty()) {
        return;
    }
    // The user info goes out before the paint that needs it.
    sendUserInfoToRoom();
    std::vector<BrushMsg> brushMsgs;
    QList<int> penIds;
    std::vector<google::protobuf::Any> entries;
    for (int index : batch) {
        const ActionFragment* entry = local->transfer.at(index);
        for (const DrawLine& line : strokesOfEntry(*entry->action())) {
            sendBrushToRoom(line, roomPaintVersion_, &brushMsgs, &penIds);
        }
        entries.push_back(*entry->action());
    }
    const int first = local->transfer.at(batch.first())->transferNumber;
    const int last = local->transfer.at(batch.last())->transferNumber;
    // lastSentTransferNumber advances only when every frame went out. The entries stay queued
    // until the room's response removes them.
    if (sendRoomFrames(makePaintMsgFrames(brushMsgs, entries, first, last))) {
        room_->lastSentTransferNumber = last;
        postAutoSave();
    }
}

// ---- Receiving ---------------------------------------------------------------------------

std::optional<QByteArray> CoreFunctionWidget::readRoomHistoryFile(const QByteArray& chunk,
                                                                  int senderId) {
    if (!room_) {
        return std::nullopt;
    }
    // The chunk goes to the store for this sender, and its result is returned as it is.
    return room_->chunks.take(senderId, chunk);
}

std::optional<QByteArray> CoreFunctionWidget::decodeRoomPaint(const QString& content,
                                                              int senderId) {
    if (content.isEmpty()) {
        return std::nullopt;
    }
    // Any character outside base64 fails the whole decode rather than being skipped.
    const auto decoded =
        QByteArray::fromBase64Encoding(content.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        qWarning() << "room paint: content that is no base64 was dropped";
        return std::nullopt;
    }
    return readRoomHistoryFile(decoded.decoded, senderId);
}

void CoreFunctionWidget::queueRoomMessage(std::unique_ptr<QObject> message) {
    room_->pending.push_back(std::move(message));
}

void CoreFunctionWidget::onRoomPaintBroadcast(std::unique_ptr<PaintData> data, bool live) {
    if (!room_ || !data) {
        return;
    }
    // A broadcast that cannot be taken yet is queued behind any earlier messages.
    if (!takeRoomBroadcast(data.get(), live)) {
        queueRoomMessage(std::move(data));
    }
}

void CoreFunctionWidget::onRoomPaintResponse(std::unique_ptr<SendPaintDataResponse> response) {
    if (!room_ || !response) {
        return;
    }
    if (!takeRoomResponse(response.get())) {
        queueRoomMessage(std::move(response));
    }
}

// Returns true when the message is handled, whether applied or stale, and false when it must wait.
// With sync position 10, sequence 11 is applied and the position becomes 11. Sequence 13 asks for
// the history and stays queued. Sequence 9 is dropped as already taken.
bool CoreFunctionWidget::takeRoomBroadcast(PaintData* data, bool startReplay) {
    if (!room_->liveReady || !room_->data || !draftData_) {
        return false;
    }
    const int next = roomSyncPos() + 1;
    if (data->paintSeq == next) {
        // A payload that does not decode still advances the sync position, so it does not stall
        // the sequence.
        if (auto payload = decodeRoomPaint(data->paintContent, data->senderId)) {
            applyRoomPaint(*payload, startReplay, true, data->senderId);
        }
        draftData_->info()->set_syncpos(data->paintSeq);
        return true;
    }
    if (data->paintSeq > next) {
        requestRoomHistory();
        return false;
    }
    return true;  // already taken
}

void CoreFunctionWidget::markRoomPens(const QList<int>& penIds, bool* marked) {
    auto* infos = draftData_->workBrushData()->mutable_brushinfos();
    for (int pen : penIds) {
        const std::string id = penIdFromCertificate(pen).toStdString();
        const auto it = infos->find(id);
        if (it == infos->end()) {
            continue;
        }
        // The brush is copied, marked as sent and stored again under the same id.
        Brush copy = it->second.brush();
        copy.set_mpsend(true);
        draftData_->addBrushInfo(id, copy);
        if (marked) {
            *marked = true;
        }
    }
}

// Follows the same sequence rules as broadcasts. The response itself takes one paint sequence
// number.
bool CoreFunctionWidget::takeRoomResponse(SendPaintDataResponse* response) {
    if (!room_->liveReady || !room_->loadStarted || !draftData_) {
        return false;
    }
    const int syncPos = roomSyncPos();
    if (response->paintSeq > syncPos + 1) {
        requestRoomHistory();
        return false;
    }
    if (response->paintSeq <= syncPos) {
        return true;  // already applied
    }
    draftData_->info()->set_syncpos(response->paintSeq);
    // An endId of 0 only advances the sync position.
    if (response->endId == 0) {
        return true;
    }
    DrawData* work = draftData_->workDrawData();
    if (response->type == int(SendPaintDataType::PaintMsg)) {
        // Transfer entries up to endId have reached the room. With 5, 6 and 7 queued and endId 6,
        // only 7 remains.
        if (MemberHistory* local = history()->findUserRecord(localMemberKey_)) {
            while (!local->transfer.isEmpty() &&
                   local->transfer.first()->transferNumber <= response->endId) {
                local->transfer.removeFirst();
            }
        }
        work->set_transfernumber(response->endId);
        markRoomPens(response->penIds, nullptr);
        postAutoSave();
    } else if (response->type == int(SendPaintDataType::UserInfo)) {
        // Records the local user so sendUserInfoToRoom stops sending it.
        UserInfo info;
        info.set_key(localMemberKey_);
        info.set_userid(userId_);
        info.set_nick(room_->nick.toStdString());
        (*work->mutable_users())[userId_] = info;
        markRoomPens(response->penIds, nullptr);
        postAutoSave();
    } else {
        // Other responses autosave only when a pen was actually marked.
        bool marked = false;
        markRoomPens(response->penIds, &marked);
        if (marked) {
            postAutoSave();
        }
    }
    return true;
}

void CoreFunctionWidget::drainPendingRoomMessages(bool startReplay) {
    // The flag blocks re-entry from calls made while a message is being applied.
    if (!room_ || room_->draining) {
        return;
    }
    room_->draining = true;
    auto& pending = room_->pending;
    while (!pending.empty()) {
        QObject* message = pending.front().get();
        bool taken = true;
        // Messages of other types count as taken and are dropped.
        if (auto* paint = dynamic_cast<PaintData*>(message)) {
            taken = takeRoomBroadcast(paint, startReplay);
        } else if (auto* response = dynamic_cast<SendPaintDataResponse*>(message)) {
            taken = takeRoomResponse(response);
        }
        // Draining stops at the first message that must wait, which keeps the room's order.
        if (!taken) {
            break;
        }
        pending.pop_front();
    }
    room_->draining = false;
}

namespace {

// The record with the room's sender as its user: the sender of a paint
// message is the connection that sent it, never a field inside it.
google::protobuf::Any* stampedRecord(const google::protobuf::Any& record, int senderId) {
    // Records that are not a PaintMsg are copied unchanged. The caller receives a new heap Any.
    PaintMsg msg;
    if (!record.UnpackTo(&msg)) {
        return new google::protobuf::Any(record);
    }
    msg.set_userid(senderId);
    auto* stamped = new google::protobuf::Any;
    stamped->PackFrom(msg);
    return stamped;
}

}  // namespace

void CoreFunctionWidget::applyRoomPaint(const QByteArray& payload, bool startReplay, bool autosave,
                                        int senderId) {
    google::protobuf::Any any;
    if (!anyFromBytes(payload.constData(), payload.size(), &any)) {
        qWarning() << "room paint: a payload that does not parse was dropped";
        return;
    }
    DrawData* work = draftData_ ? draftData_->workDrawData() : nullptr;
    if (!work) {
        return;
    }
    // Logs the sender and key of records for a key the sender does not control.
    const auto refused = [senderId](int key) {
        qWarning().noquote() << QStringLiteral(
                                    "room paint: user %1 sent records for member key %2, which "
                                    "the room does not give that user; dropped")
                                    .arg(senderId)
                                    .arg(key);
    };
    const auto storeBrush = [this](const BrushMsg& msg) {
        const Brush brush = msg.has_brush() ? msg.brush() : Brush();
        if (!validators::brushNamesAreSafe(brush)) {
            qWarning() << "room paint: a brush with unsafe names was dropped";
            return;
        }
        const std::string id = penIdFromCertificate(msg.certificate()).toStdString();
        // The first brush stored for a pen id stays, and later ones with that id are ignored.
        if (draftData_->workBrushData()->brushinfos().count(id) == 0) {
            draftData_->addBrushInfo(id, brush);
        }
    };
    switch (recordTypeOf(any)) {
        case RecordType::MPSendMsg: {
            MPSendMsg batch;
            if (!any.UnpackTo(&batch)) {
                return;
            }
            // Every PaintMsg is checked before anything is applied, so one key the sender does not
            // control refuses the whole batch.
            for (const google::protobuf::Any& action : batch.actions()) {
                PaintMsg msg;
                if (action.UnpackTo(&msg) && !roomUserControls(msg.key(), senderId)) {
                    refused(msg.key());
                    return;
                }
            }
            bool queued = false;
            // receiveBatch chooses what happens to each action, and only actions marked Apply
            // reach the replay.
            for (const BatchAction& action : receiveBatch(batch, work)) {
                if (action.disposition == BatchAction::Disposition::Apply && replayManager_) {
                    replayManager_->recordReplayAction(
                        stampedRecord(batch.actions(action.index), senderId));
                    queued = true;
                }
            }
            for (const BrushMsg& msg : batch.brushmsgs()) {
                storeBrush(msg);
            }
            // Autosave and fast-forward happen only when the batch brought brushes or queued
            // records. Fast-forward is requested only for live broadcasts.
            if (batch.brushmsgs_size() > 0 || queued) {
                if (autosave) {
                    postAutoSave();
                }
                if (startReplay && replayManager_) {
                    replayManager_->fastForward();
                }
            }
            break;
        }
        case RecordType::PaintMsg: {
            PaintMsg msg;
            if (!any.UnpackTo(&msg)) {
                return;
            }
            if (!roomUserControls(msg.key(), senderId)) {
                refused(msg.key());
                return;
            }
            if (replayManager_) {
                replayManager_->recordReplayAction(stampedRecord(any, senderId));
            }
            if (autosave) {
                postAutoSave();
            }
            break;
        }
        case RecordType::BrushMsg: {
            BrushMsg msg;
            if (!any.UnpackTo(&msg)) {
                return;
            }
            storeBrush(msg);
            if (autosave) {
                postAutoSave();
            }
            break;
        }
        case RecordType::UserInfo: {
            UserInfo info;
            if (!any.UnpackTo(&info)) {
                return;
            }
            if (!roomUserControls(info.key(), senderId)) {
                refused(info.key());
                return;
            }
            // The user id is taken from the sender, and the entry is stored under that sender.
            info.set_userid(senderId);
            (*work->mutable_users())[senderId] = info;
            if (autosave) {
                postAutoSave();
            }
            break;
        }
        default:
            break;
    }
}

// ---- The history -------------------------------------------------------------------------

void CoreFunctionWidget::applyRoomHistoryFile(std::unique_ptr<HisPData> record) {
    if (!room_ || !record || !draftData_) {
        return;
    }
    // Records arriving while a save runs are held in room_->held instead of being applied.
    if (saveRunning_) {
        room_->held.push_back(std::move(record));
        return;
    }
    // Records at or below the sync position are ignored. The position advances even when no
    // payload comes back.
    if (record->seq > roomSyncPos()) {
        if (auto payload = readRoomHistoryFile(record->data, record->userId)) {
            applyRoomPaint(*payload, false, false, record->userId);
        }
        draftData_->info()->set_syncpos(record->seq);
    }
}

void CoreFunctionWidget::applyRoomHistoryData(const HistoryPaintItem& item) {
    if (!room_ || !draftData_) {
        return;
    }
    if (saveRunning_) {
        // The item is only borrowed, so its fields are copied for holding.
        auto copy = std::make_unique<HistoryPaintItem>();
        copy->msg = item.msg;
        copy->type = item.type;
        copy->userId = item.userId;
        copy->seq = item.seq;
        room_->held.push_back(std::move(copy));
        return;
    }
    if (item.seq > roomSyncPos()) {
        if (auto payload = decodeRoomPaint(item.msg, item.userId)) {
            applyRoomPaint(*payload, false, false, item.userId);
            draftData_->info()->set_syncpos(item.seq);
            // Only history that decoded triggers an autosave.
            postAutoSave();
        } else {
            draftData_->info()->set_syncpos(item.seq);
        }
    }
}

void CoreFunctionWidget::notifyStartReplayMultiPaint() {
    if (!room_) {
        return;
    }
    // Whatever can already be taken is drained before the replay is set up.
    drainPendingRoomMessages(true);
    ReplayManager* manager = replayManager_;
    if (!manager) {
        return;
    }
    // Only the first history replay prepares team replay and runs in history mode. Later replays
    // run outside it.
    if (room_->firstHistoryReplay) {
        manager->prepareTeamReplay();
        manager->teamHistory = true;
        room_->firstHistoryReplay = false;
    } else {
        manager->teamHistory = false;
    }
    // After the replay, the canvas is composed, live messages are allowed, and anything queued
    // meanwhile is drained.
    manager->addCallback(new std::function<void()>([this]() {
        if (replayManager_) {
            replayManager_->teamHistory = false;
        }
        composeRegion(nullptr, -1);
        requestRedraw();
        room_->liveReady = true;
        drainPendingRoomMessages(true);
        emit notifyReloadAllLayersThumb();
    }));
    manager->addCallback(new std::function<void()>([this]() { postAutoSave(); }));
    // Started a millisecond later, the fast-forward runs the history at speed kHistoryReplaySpeed.
    QTimer::singleShot(1, this, [this]() {
        if (replayManager_) {
            replayManager_->fastForward();
            replayManager_->setSpeed(kHistoryReplaySpeed);
        }
    });
}
