#include "team/history_reader.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <QIODevice>

namespace {

quint32 le32(const char* p) {
    const auto* u = reinterpret_cast<const uchar*>(p);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

// The current member's bytes, or nothing when it cannot be read within the
// limit. The stated size is checked first; the read itself is bounded too,
// since the stated size is only what the archive claims.
bool readMember(QuaZip& zip, QByteArray* out, bool* opened) {
    *opened = false;
    QuaZipFileInfo64 info;
    if (!zip.getCurrentFileInfo(&info) || info.uncompressedSize > quint64(kMaxHistoryMemberSize)) {
        return false;
    }
    QuaZipFile member(&zip);
    if (!member.open(QIODevice::ReadOnly)) {
        return false;
    }
    *opened = true;
    // Read in pieces: the buffer grows with what really comes out, never
    // with what the archive claims.
    const qint64 stated = qint64(info.uncompressedSize);
    QByteArray bytes;
    constexpr qint64 kPiece = 64 * 1024;
    bool damaged = false;
    for (;;) {
        const qint64 want = qMin(kPiece, stated + 1 - bytes.size());
        if (want <= 0) {
            damaged = true;  // more than stated
            break;
        }
        const int at = bytes.size();
        bytes.resize(at + int(want));
        const qint64 n = member.read(bytes.data() + at, want);
        bytes.resize(at + int(qMax<qint64>(n, 0)));
        if (n < 0) {
            damaged = true;
            break;
        }
        if (n == 0) {
            break;
        }
    }
    member.close();
    // A member that is shorter or longer than stated, or whose CRC does not
    // match, is damaged.
    if (damaged || bytes.size() != stated || member.getZipError() != UNZ_OK) {
        return false;
    }
    *out = bytes;
    return true;
}

}  // namespace

int readHistoryRecords(const QByteArray& bytes, const HistoryRecordSink& sink) {
    const qint64 size = bytes.size();
    qint64 pos = 0;
    int delivered = 0;
    while (size - pos >= kHistoryRecordHeaderSize) {
        const char* at = bytes.constData() + pos;
        const quint32 seq = le32(at);
        const quint32 userId = le32(at + 4);
        const quint32 n = le32(at + 8);
        // Compared against what remains, so a huge length cannot wrap.
        if (qint64(n) > size - pos - kHistoryRecordHeaderSize) {
            break;
        }
        QByteArray chunk(at + kHistoryRecordHeaderSize, int(n));
        pos += kHistoryRecordHeaderSize + qint64(n);
        sink(std::make_unique<HisPData>(std::move(chunk), int(userId), int(seq)));
        ++delivered;
    }
    return delivered;
}

HistoryArchiveResult readHistoryArchive(QIODevice* archive, const HistoryRecordSink& sink) {
    if (!archive) {
        return HistoryArchiveResult::NotOpened;
    }
    QuaZip zip(archive);
    if (!zip.open(QuaZip::mdUnzip)) {
        return HistoryArchiveResult::NoMembers;
    }
    if (zip.getEntriesCount() <= 0 || !zip.goToFirstFile()) {
        return HistoryArchiveResult::NoMembers;
    }
    do {
        QString name = zip.getCurrentFileName();
        if (name.endsWith(QLatin1Char('/'))) {
            continue;  // a folder entry holds nothing
        }
        QByteArray bytes;
        bool opened = false;
        if (!readMember(zip, &bytes, &opened)) {
            return opened ? HistoryArchiveResult::MemberNotRead
                          : HistoryArchiveResult::MemberNotOpened;
        }
        if (bytes.isEmpty()) {
            return HistoryArchiveResult::MemberNotRead;
        }
        readHistoryRecords(bytes, sink);
    } while (zip.goToNextFile());
    return HistoryArchiveResult::Read;
}
