// Paint chunks from room peers put back together: the input is a run of
// chunks, each [sender byte][length byte][length chunk bytes]; every
// completed payload is read as a google.protobuf.Any.
#include <QByteArray>
#include <cstdint>

#include "engine/protobuf/LayerAction.pb.h"
#include "team/chunk_reassembly.h"
#include "team/paint_frames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A small limit, so that the fuzzer reaches it.
    ChunkReassembler reassembler(4096);
    size_t pos = 0;
    while (pos + 2 <= size) {
        const int sender = data[pos] % 4;
        const size_t n = data[pos + 1];
        pos += 2;
        const size_t take = n < size - pos ? n : size - pos;
        const QByteArray chunk(reinterpret_cast<const char*>(data + pos), int(take));
        pos += take;
        if (auto payload = reassembler.take(sender, chunk)) {
            if (payload->size() > 4096 + 255) {
                __builtin_trap();  // more than the limit let through
            }
            google::protobuf::Any any;
            anyFromBytes(payload->constData(), payload->size(), &any);
        }
    }
    return 0;
}
