/*
 * A test double for TandemCanvas that records each call as one text line in calls, such as
 * "upsert:3:7", and appends " (outside GL)" when no nested GL context was current at the time.
 * depth counts makeCurrentNested against doneCurrentNested, so a test can check that the code
 * under test wraps canvas work in those calls. Only room_ holds real state: setRoomData and
 * replaceRoomData store it and room() returns it, while memberLayers is always empty.
 */
#pragma once

#include <QStringList>

#include "team/tandem_canvas.h"

// A canvas that keeps the room state as the real one does and writes down
// every call, with the depth of its GL context.
class FakeTandemCanvas : public TandemCanvas {
public:
    void makeCurrentNested() override { ++depth; }
    void doneCurrentNested() override { --depth; }
    QSharedPointer<RoomInitData> room() const override { return room_; }

    // Both the paint content and the live flag go into the line, so a test can tell live
    // broadcasts from replayed history.
    void onRoomPaintBroadcast(std::unique_ptr<PaintData> data, bool live) override {
        log(QStringLiteral("broadcast:%1:%2:%3:%4")
                .arg(data->paintSeq)
                .arg(data->senderId)
                .arg(data->paintContent)
                .arg(live ? "live" : "history"));
    }
    void onRoomPaintResponse(std::unique_ptr<SendPaintDataResponse> r) override {
        QStringList pens;
        for (int pen : r->penIds) {
            pens << QString::number(pen);
        }
        log(QStringLiteral("response:%1:%2:[%3]").arg(r->endId).arg(r->type).arg(pens.join(',')));
    }
    void setRoomData(QSharedPointer<RoomInitData> room) override {
        room_ = room;
        // Needs a non-null room with a non-null room->room, since its id goes into the line.
        log(QStringLiteral("setRoomData:%1").arg(room->room->id));
    }
    void replaceRoomData(QSharedPointer<RoomInitData> room) override {
        room_ = room;
        log(QStringLiteral("replaceRoomData:%1").arg(room->room->id));
    }
    void upsertRoomMember(const RoomMember& member) override {
        log(QStringLiteral("upsert:%1:%2").arg(member.layerId).arg(member.memberId));
    }
    void removeRoomMemberByUser(const RoomUserNotice& notice) override {
        log(QStringLiteral("offline:%1").arg(notice.userId));
    }
    void removeRoomMemberByKey(int memberId) override {
        log(QStringLiteral("removeByKey:%1").arg(memberId));
    }
    QMap<int, Layer*> memberLayers() const override { return {}; }
    void applyRoomHistoryData(const HistoryPaintItem& item) override {
        log(QStringLiteral("inline:%1:%2:%3").arg(item.seq).arg(item.userId).arg(item.msg));
    }
    // The record's binary data is logged as hex so the line stays printable and comparable.
    void applyRoomHistoryFile(std::unique_ptr<HisPData> record) override {
        log(QStringLiteral("file:%1:%2:%3")
                .arg(record->seq)
                .arg(record->userId)
                .arg(QString::fromLatin1(record->data.toHex())));
    }
    void notifyStartReplayMultiPaint() override { log(QStringLiteral("replay")); }

    // Any depth of 0 or below counts as outside GL, including a negative one left by more done
    // calls than make calls.
    void log(const QString& call) {
        calls << (depth > 0 ? call : call + QStringLiteral(" (outside GL)"));
    }

    QSharedPointer<RoomInitData> room_;
    QStringList calls;
    int depth = 0;
};
