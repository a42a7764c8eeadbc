// The installer's reading of its own file, which may be damaged: the bytes
// after a 1 MiB program image are searched for the marker and what follows
// it is listed as a ZIP archive. The archive must lie inside the file, and
// the listing neither crashes nor reads outside it.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "setup/payload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray file(int(kPayloadScanStart), 'x');
    file.append(reinterpret_cast<const char*>(data), int(size));
    // A copy of exactly the file's bytes, so that a read past its end is seen.
    const uchar* base = reinterpret_cast<const uchar*>(file.constData());
    quint64 remaining = 0;
    const uchar* archive = FindPayload(base, quint64(file.size()), &remaining);
    if (!archive) {
        return 0;
    }
    if (archive < base + kPayloadScanStart + kPayloadMarkerSize ||
        archive + remaining != base + file.size() || remaining == 0) {
        std::abort();
    }
    QList<PayloadEntry> entries;
    QString error;
    if (listPayloadArchive(archive, remaining, &entries, &error)) {
        for (const PayloadEntry& entry : entries) {
            refusedEntryName(entry.name);
        }
    }
    return 0;
}
