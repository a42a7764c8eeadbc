// ".bru" brush files travel between users: the reader must hand back only
// parts that lie inside the file, whatever the header claims.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "engine/api/bru_file.h"
#include "engine/protobuf/BrushModel.pb.h"

namespace {

void checkSpan(const bru::Span& s, qint64 fileSize) {
    if (s.offset < 0 || s.size < 0 || s.offset > fileSize || s.size > fileSize - s.offset) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) {
        return 0;
    }
    const QByteArray file =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    const bru::Contents contents = bru::parse(file);
    for (const bru::Record& r : contents.records) {
        if (!r.usable) {
            continue;
        }
        for (const bru::Span& s : {r.brush, r.icon, r.shape, r.texture}) {
            checkSpan(s, file.size());
        }
        Brush brush;
        brush.ParseFromArray(file.constData() + r.brush.offset, int(r.brush.size));
    }
    return 0;
}
