/*
 * Decodes each room WebSocket frame and dispatches it by action. Paint, room-state, member and
 * control messages are handed to the TandemCanvas inside its GL context (stageOne), and system
 * notices only queue signals (stageTwo). Every signal is collected into an Emissions list and run
 * after the context has been left. Separately, it walks the room's history list: inline entries go
 * straight to the canvas, a file entry emits a download request, and the download slots read the
 * file and resume the walk at the next index. currentLoad_ marks the one walk that is live, so
 * answers for any other list are dropped.
 */
#include "team/tandem_helper.h"

#include <QBuffer>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QPointer>
#include <limits>
#include <memory>

#include "foundation/setting.h"
#include "team/history_reader.h"
#include "team/json_read.h"
#include "team/tandem_canvas.h"
#include "team/team_vocabulary.h"
#include "team/web_socket_data_entity.h"

namespace {

// The length handed on is the frame's size less these 4 bytes, so a 10-byte frame gives 6, and a
// frame of 4 bytes or fewer is dropped.
constexpr int kLengthBytes = 4;

void logLine(const char* text) {
    qDebug().noquote() << QString::fromUtf8(text);
}

// The signed-in user's id, compared with member and applicant ids to tell notices about the own
// user from those about others.
int ownId() {
    return Setting::instance()->user.id;
}

// A control entry as the answer describes it. An answer without an applicant
// gives no user and user id 0.
void fillControl(LayerControl* control, const ControlRet& answer) {
    control->layerId = answer.layerId;
    control->roomId = answer.roomId;
    control->user = answer.applyUser;
    // The ids follow the optional users, so an entry overwritten in place (control.keep) never
    // keeps a stale id when the answer lacks a user.
    control->userId = answer.applyUser ? answer.applyUser->id : 0;
    control->targetUser = answer.answerUser;
    control->targetUserId = answer.answerUser ? answer.answerUser->id : 0;
}

// Whether the answer concerns a request of the own user.
bool appliedByMe(const ControlRet& answer) {
    return answer.applyUser && answer.applyUser->id == ownId();
}

}  // namespace

// Registered so the shared records can travel through queued connections, which the class comment
// allows receivers to use.
TandemHelper::TandemHelper(TandemCanvas* canvas, QObject* parent)
    : QObject(parent), canvas_(canvas) {
    qRegisterMetaType<QSharedPointer<RoomInitData>>();
    qRegisterMetaType<QSharedPointer<ReqControlNotice>>();
    qRegisterMetaType<QSharedPointer<ControlRet>>();
    qRegisterMetaType<QSharedPointer<HistoryPaintData>>();
}

void TandemHelper::onReceive(const QByteArray& frame) {
    if (frame.size() <= kLengthBytes) {
        return;
    }
    // The size is widened before the subtraction.
    handleFrame(frame.constData(), qint64(frame.size()) - kLengthBytes);
}

void TandemHelper::handleFrame(const char* bytes, qint64 compressedLength) {
    // A frame that does not decode gives null and is dropped without a log.
    std::unique_ptr<WebSocketDataEntity> entity(
        WebSocketDataEntity::decode(bytes, compressedLength));
    if (entity) {
        dispatch(*entity);
    }
}

void TandemHelper::dispatch(const WebSocketDataEntity& entity) {
    // With the canvas detached nothing runs at all, not even the system notices of stageTwo.
    if (!canvas_) {
        return;
    }
    // The canvas's work happens inside its GL context; the signals wait until
    // it has been left, so a receiver that opens a dialog (and with it a
    // nested event loop, which may dispatch again) never runs inside it.
    Emissions later;
    canvas_->makeCurrentNested();
    // Empty data skips only the canvas work; stageTwo still runs, since system notices carry their
    // text in msg.
    if (!entity.data.isEmpty()) {
        stageOne(entity, &later);
    }
    canvas_->doneCurrentNested();
    stageTwo(entity, &later);
    runEmissions(&later);
}

void TandemHelper::runEmissions(Emissions* later) {
    // If a receiver destroys the helper during an emission, the remaining emissions are dropped
    // instead of running on a dead object.
    QPointer<TandemHelper> self(this);
    for (const auto& emission : *later) {
        if (!self) {
            return;
        }
        emission();
    }
}

void TandemHelper::emitControls(const QSharedPointer<RoomInitData>& room, Emissions* later) {
    // Taken now, inside the context and right after the change, and copied into the lambda, so the
    // signal carries the layers as they were at that moment.
    const QMap<int, Layer*> layers = canvas_->memberLayers();
    later->push_back([this, room, layers] {
        Q_EMIT controlsChanged(room, layers);
        Q_EMIT checkShowControlView(room);
    });
}

void TandemHelper::stageOne(const WebSocketDataEntity& entity, Emissions* later) {
    const QString& action = entity.action;
    const QJsonObject& data = entity.data;

    // Only the broadcast and response types have a branch; a paint message of any other type is
    // ignored without a log.
    if (action == TeamAction::PaintBroadcast) {
        if (entity.msgType == TeamMsgType::Broadcast) {
            auto paint = PaintData::fromJson(data);
            if (!paint) {
                logLine("DataWrong:MSG_TYPE_BROADCAST");
                return;
            }
            canvas_->onRoomPaintBroadcast(std::move(paint), true);
        } else if (entity.msgType == TeamMsgType::Response) {
            auto response = SendPaintDataResponse::fromJson(data);
            if (!response) {
                logLine("DataWrong:MSG_TYPE_RESPONSE");
                return;
            }
            canvas_->onRoomPaintResponse(std::move(response));
        }
        return;
    }

    if (action == TeamAction::RoomInitData) {
        // Shared because the same record goes to the canvas and into the deferred signal.
        QSharedPointer<RoomInitData> init(RoomInitData::fromJson(data).release());
        // A state is accepted only with at least one member and a room object whose id is above 0;
        // otherwise the canvas keeps what it had.
        if (!init || init->members.isEmpty() || !init->room || init->room->id <= 0) {
            logLine("DataWrong:ACTION_INIT_DATA");
            return;
        }
        if (!canvas_->room()) {
            canvas_->setRoomData(init);
        } else {
            canvas_->replaceRoomData(init);
        }
        // The arrival time is taken while dispatching, not when the deferred signal runs.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        later->push_back([this, init, now] {
            Q_EMIT updateRoomInfo(init);
            Q_EMIT setRoomLeftTimerTicker(now);
        });
        return;
    }

    // Everything below changes the room: before a room state has been
    // accepted there is nothing to change, and the notice is ignored.
    const QSharedPointer<RoomInitData> room = canvas_->room();
    const auto roomChanged = [this, later, &room] {
        later->push_back([this, room] { Q_EMIT updateRoomInfo(room); });
    };

    if (action == TeamAction::RoomOnline) {
        auto member = RoomMember::fromJson(data);
        if (!member) {
            logLine("DataWrong:ACTION_NEW_JOIN");
            return;
        }
        // A malformed message is logged even before any room exists; a valid one without a room is
        // dropped silently.
        if (!room) {
            return;
        }
        canvas_->upsertRoomMember(*member);
        roomChanged();
    } else if (action == TeamAction::RoomOffline) {
        auto notice = RoomUserNotice::fromJson(data);
        if (!notice) {
            logLine("DataWrong:ACTION_USER_OFFLINE");
            return;
        }
        if (!room) {
            return;
        }
        canvas_->removeRoomMemberByUser(*notice);
        roomChanged();
    } else if (action == TeamAction::RoomKick) {
        auto member = RoomMember::fromJson(data);
        if (!member || !room) {
            return;
        }
        // Only the kick of the own user leads to youAreKicked, and the member list is left as it
        // is; any other member is removed by its memberId.
        if (member->memberId == ownId()) {
            later->push_back([this] { Q_EMIT youAreKicked(); });
            return;
        }
        canvas_->removeRoomMemberByKey(member->memberId);
        roomChanged();
    } else if (action == TeamAction::RoomMemberExpire) {
        auto notice = RoomUserNotice::fromJson(data);
        // The expiry of the own user is ignored entirely.
        if (!notice || !room || notice->userId == ownId()) {
            return;
        }
        canvas_->removeRoomMemberByKey(notice->userId);
        roomChanged();
    } else if (action == TeamAction::RoomExtendDate) {
        // For example, a lastSecond of 2147483000 plus an extendSecond of 1000 clamps to
        // 2147483647; a negative extendSecond shortens the time.
        auto notice = RoomExtendNotice::fromJson(data);
        if (!notice || !room || !room->room) {
            return;
        }
        // Wide sum, clamped: a peer's number must not wrap the room time.
        room->room->lastSecond = int(qBound<qint64>(
            std::numeric_limits<int>::min(), qint64(room->room->lastSecond) + notice->extendSecond,
            std::numeric_limits<int>::max()));
        roomChanged();
    } else if (action == TeamAction::RoomChangeOwner) {
        auto notice = OwnerChangeNotice::fromJson(data);
        if (!notice || !room || !room->room) {
            return;
        }
        // Only the new owner is taken; orgOwner is not compared with the current owner.
        room->room->currOwnerId = notice->changeTo;
        roomChanged();
    } else if (action == TeamAction::ControlApply) {
        QSharedPointer<ReqControlNotice> notice(ReqControlNotice::fromJson(data).release());
        // An applicant without a nick gets no dialog; the room state is never changed here.
        if (!notice || !room || !notice->user || notice->user->nick.isEmpty()) {
            return;
        }
        later->push_back([this, notice] { Q_EMIT showRequestControlApplyDialog(notice); });
    } else if (action == TeamAction::ControlSuccess) {
        QSharedPointer<ControlRet> answer(ControlRet::fromJson(data).release());
        if (!answer || !room) {
            return;
        }
        const bool mine = appliedByMe(*answer);
        // Queued before emitControls, so receivers see the answer before the new control list.
        later->push_back([this, answer, mine] { Q_EMIT showApplyControlRet(answer, true, mine); });
        LayerControl control;
        fillControl(&control, *answer);
        // Appended without looking for an existing entry of the same layerId.
        room->controls.append(control);
        emitControls(room, later);
    } else if (action == TeamAction::ControlKeep) {
        auto answer = ControlRet::fromJson(data);
        if (!answer || !room) {
            return;
        }
        // Only the first entry for the place is updated; if none matches, nothing changes, but the
        // control signals are still emitted.
        for (LayerControl& control : room->controls) {
            if (control.layerId == answer->layerId) {
                fillControl(&control, *answer);
                break;
            }
        }
        emitControls(room, later);
    } else if (action == TeamAction::ControlRefuse) {
        QSharedPointer<ControlRet> answer(ControlRet::fromJson(data).release());
        if (!answer || !room) {
            return;
        }
        const bool mine = appliedByMe(*answer);
        // A refusal only reports; the control list is not touched.
        later->push_back([this, answer, mine] { Q_EMIT showApplyControlRet(answer, false, mine); });
    } else if (action == TeamAction::ControlRelease) {
        auto notice = ControlsNotice::fromJson(data);
        if (!notice || !room) {
            return;
        }
        // The notice carries the complete list, so it replaces the old one rather than being
        // merged into it.
        room->controls = notice->controls;
        emitControls(room, later);
    }
    // "room.expire", "room.layerChange", "system.*" and unknown actions: nothing.
}

void TandemHelper::stageTwo(const WebSocketDataEntity& entity, Emissions* later) {
    const QString& action = entity.action;
    // These run whether or not the data was empty and whether or not a room state exists.
    if (action == TeamAction::SystemSockDuplicate) {
        later->push_back([this] { Q_EMIT youAreKickedOff(); });
    } else if (action == TeamAction::RoomError || action == TeamAction::SystemBusy ||
               action == TeamAction::SystemRestart) {
        if (!entity.msg.isEmpty()) {
            const QString msg = entity.msg;
            later->push_back([this, msg] { Q_EMIT recieveMsgFromServer(msg); });
        }
    }
}

QSharedPointer<HistoryPaintData> TandemHelper::parseHistoryList(const QJsonObject& reply) {
    if (reply.isEmpty()) {
        return {};
    }
    QSharedPointer<HistoryPaintData> list(new HistoryPaintData);
    list->status = teamjson::intAt(reply, "status");
    list->msg = teamjson::textAt(reply, "msg");
    // An element that is not an object still gives an item, with every field at its default, so
    // its type marks it as a file entry.
    for (const QJsonValue& element : teamjson::arrayAt(reply, "data")) {
        const QJsonObject entry = element.toObject();
        auto item = std::make_unique<HistoryPaintItem>();
        item->msg = teamjson::textAt(entry, "msg");
        item->type = teamjson::intAt(entry, "type");
        item->userId = teamjson::intAt(entry, "userId");
        item->seq = teamjson::intAt(entry, "seq");
        list->items.push_back(std::move(item));
    }
    return list;
}

// For example, with items [inline, inline, file, inline], index 0 applies items 0 and 1 and asks
// for item 2's URL with index 3. The download slot reads that file and calls back with index 3,
// which applies item 3, reaches the end, clears currentLoad_ and starts the replay.
void TandemHelper::loadHistoryFrom(QSharedPointer<HistoryPaintData> list, int index) {
    // A null list reports failure and leaves any walk in progress untouched.
    if (!list) {
        Q_EMIT notifySyncPaintDataFailed();
        return;
    }
    if (index == 0) {
        currentLoad_ = list;
    } else if (list != currentLoad_) {
        qDebug() << "room history: a newer load superseded this one";
        return;
    }
    if (!canvas_) {
        currentLoad_.reset();
        return;
    }
    const int count = int(list->items.size());
    // A negative index is walked from 0, but only while the list is already the current one.
    int i = qMax(index, 0);
    canvas_->makeCurrentNested();
    while (i < count && list->items[size_t(i)]->type == HistoryPaintItem::kInlineChunk) {
        canvas_->applyRoomHistoryData(*list->items[size_t(i)]);
        ++i;
    }
    if (i >= count) {
        currentLoad_.reset();
        // The replay is started while the context is still entered.
        canvas_->notifyStartReplayMultiPaint();
        canvas_->doneCurrentNested();
        return;
    }
    // The context is left before the download request, so its receiver never runs inside it.
    canvas_->doneCurrentNested();
    const QString url = list->items[size_t(i)]->msg;
    Q_EMIT notifyDownloadPaintFile(url, list, i + 1);
}

void TandemHelper::loadPaintFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        logLine("合画下载文件读取错误");
        return;
    }
    // An unopenable file only logs; the caller still resumes the walk.
    readArchive(&file);
}

void TandemHelper::loadPaintBytes(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        logLine("合画下载文件读取错误");
        return;
    }
    readArchive(&buffer);
}

void TandemHelper::readArchive(QIODevice* archive) {
    if (!canvas_) {
        return;
    }
    // A local copy for the callback, which is invoked once for each record of the file.
    TandemCanvas* canvas = canvas_;
    canvas->makeCurrentNested();
    const HistoryArchiveResult result =
        readHistoryArchive(archive, [canvas](std::unique_ptr<HisPData> record) {
            canvas->applyRoomHistoryFile(std::move(record));
        });
    canvas->doneCurrentNested();
    // Every outcome only logs; a file that cannot be read does not stop the walk.
    switch (result) {
        case HistoryArchiveResult::Read:
            break;
        case HistoryArchiveResult::NotOpened:
            logLine("合画下载文件读取错误");
            break;
        case HistoryArchiveResult::NoMembers:
            logLine("合画解压文件错误");
            break;
        case HistoryArchiveResult::MemberNotOpened:
            logLine("合画解压文件打开错误");
            break;
        case HistoryArchiveResult::MemberNotRead:
            logLine("合画解压文件读取错误");
            break;
    }
}

void TandemHelper::paintFileDownloadSuccess(const QString& localFileUrl,
                                            QSharedPointer<HistoryPaintData> data, int index) {
    if (!data || data != currentLoad_) {
        qDebug() << "room history: download of a superseded load ignored";
        return;
    }
    // The walk resumes after the read whatever its outcome.
    loadPaintFile(localFileUrl);
    loadHistoryFrom(data, index);
}

void TandemHelper::paintFileDownloadFailed(QSharedPointer<HistoryPaintData> data, int index) {
    Q_UNUSED(index);
    if (!data || data != currentLoad_) {
        return;
    }
    // A failed download abandons the whole walk; the remaining entries are never applied.
    currentLoad_.reset();
    Q_EMIT notifySyncPaintDataFailed();
}

void TandemHelper::paintFileDownloaded(const QByteArray& bytes,
                                       QSharedPointer<HistoryPaintData> data, int index) {
    if (!data || data != currentLoad_) {
        qDebug() << "room history: download of a superseded load ignored";
        return;
    }
    loadPaintBytes(bytes);
    loadHistoryFrom(data, index);
}
