// The room's history files: the input is read as one member's records, and
// as a whole archive read member by member in memory.
#include <QBuffer>
#include <QByteArray>
#include <cstdint>

#include "team/history_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    qint64 total = 0;
    const auto sink = [&total](std::unique_ptr<HisPData> record) {
        total += kHistoryRecordHeaderSize + record->data.size();
    };
    readHistoryRecords(bytes, sink);
    if (total > qint64(size)) {
        __builtin_trap();  // records read past the end
    }
    QBuffer buffer(&bytes);
    readHistoryArchive(&buffer, [](std::unique_ptr<HisPData>) {});
    return 0;
}
