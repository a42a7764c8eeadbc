// zov-service's room frame decoder: the bytes of one WebSocket message as a
// member's socket delivers them. Beyond not crashing, a decoded envelope must
// encode again to a frame that decodes to the same envelope.
#include "service/relay/room_frame.h"

#include <cstdint>
#include <cstdlib>

using namespace zov::service;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto e = decodeRoomFrame(reinterpret_cast<const char*>(data), size);
    if (!e)
        return 0;
    const std::string again = encodeRoomFrame(*e);
    const auto back = decodeRoomFrame(again.data(), again.size());
    if (!back || back->action != e->action || back->msgType != e->msgType ||
        back->direction != e->direction || back->msg != e->msg ||
        back->responseFor != e->responseFor || back->status != e->status || back->data != e->data)
        std::abort();
    return 0;
}
