// A received room WebSocket message: the frame decoder, then the dispatch of
// what it yields to a canvas that keeps the room state.
#include <QCoreApplication>
#include <QJsonObject>
#include <cstdint>
#include <memory>

#include "team/tandem_canvas.h"
#include "team/tandem_helper.h"
#include "team/web_socket_data_entity.h"

namespace {

// A TandemCanvas whose overrides do nothing except keep the room pointer: setRoomData and
// replaceRoomData both store it, room() returns it, and memberLayers is always empty.
class QuietCanvas : public TandemCanvas {
public:
    void makeCurrentNested() override {}
    void doneCurrentNested() override {}
    QSharedPointer<RoomInitData> room() const override { return room_; }
    void onRoomPaintBroadcast(std::unique_ptr<PaintData>, bool) override {}
    void onRoomPaintResponse(std::unique_ptr<SendPaintDataResponse>) override {}
    void setRoomData(QSharedPointer<RoomInitData> room) override { room_ = room; }
    void replaceRoomData(QSharedPointer<RoomInitData> room) override { room_ = room; }
    void upsertRoomMember(const RoomMember&) override {}
    void removeRoomMemberByUser(const RoomUserNotice&) override {}
    void removeRoomMemberByKey(int) override {}
    QMap<int, Layer*> memberLayers() const override { return {}; }
    void applyRoomHistoryData(const HistoryPaintItem&) override {}
    void applyRoomHistoryFile(std::unique_ptr<HisPData>) override {}
    void notifyStartReplayMultiPaint() override {}

    QSharedPointer<RoomInitData> room_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // argc and argv are static because QCoreApplication keeps references to them for its lifetime;
    // the app is built once for all inputs.
    static int argc = 1;
    static char name[] = "fuzz_team_frame";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QuietCanvas canvas;
    // The helper and canvas are static, so room state set by earlier frames carries into later
    // ones.
    static TandemHelper helper(&canvas);
    const QByteArray frame(reinterpret_cast<const char*>(data), int(size));
    // decode yields null for frames it rejects; only a decoded entity is round-tripped.
    std::unique_ptr<WebSocketDataEntity> entity(WebSocketDataEntity::decode(frame));
    if (entity) {
        // Whatever decodes encodes again and reads back the same.
        std::unique_ptr<WebSocketDataEntity> again(
            WebSocketDataEntity::decode(WebSocketDataEntity::encode(*entity)));
        // The round trip must give back a decodable entity with equal data and action; anything
        // else traps.
        if (!again || again->data != entity->data || again->action != entity->action) {
            __builtin_trap();
        }
    }
    // The raw frame goes to onReceive whether or not decode accepted it, so rejected frames also
    // reach the dispatch.
    helper.onReceive(frame);
    return 0;
}
