/*
 * Packs paint records into a ZIP archive built in memory. Records are serialized one after another
 * into a member buffer. That buffer is written as a member named "<first seq>-<last seq>.dat" once
 * it reaches kHistoryMaxMemberBytes, and again after the final record. Any failure to open, write
 * or close yields an empty array; with no records, the archive simply has no members.
 */
#include "service/relay/history_archive.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QBuffer>
#include <QDateTime>

namespace zov::service {

namespace {

// Low byte first: 0x01020304 appends the bytes 04 03 02 01.
void appendLe32(QByteArray& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Succeeds only if every byte was written and closing the member reported no ZIP error.
bool writeMember(QuaZip& zip, const QString& name, const QByteArray& bytes) {
    QuaZipFile member(&zip);
    QuaZipNewInfo info(name);
    info.dateTime = QDateTime::currentDateTime();
    if (!member.open(QIODevice::WriteOnly, info))
        return false;
    const bool written = member.write(bytes) == bytes.size();
    member.close();
    return written && member.getZipError() == ZIP_OK;
}

}  // namespace

QByteArray packHistoryArchive(const std::vector<HistoryRecord>& records) {
    QByteArray archive;
    QBuffer buffer(&archive);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    QByteArray member;
    std::uint32_t memberFirst = 0;
    // Names the member from the seq of its first record and the given last seq, then empties the
    // buffer for the next member.
    const auto flush = [&](std::uint32_t last) {
        const bool ok =
            writeMember(zip, QStringLiteral("%1-%2.dat").arg(memberFirst).arg(last), member);
        member.clear();
        return ok;
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        const HistoryRecord& r = records[i];
        if (member.isEmpty())
            memberFirst = r.seq;
        appendLe32(member, r.seq);
        appendLe32(member, r.userId);
        appendLe32(member, static_cast<std::uint32_t>(r.chunk.size()));
        member.append(r.chunk);
        // The size test runs after a record is appended, so each member holds at least one record
        // and can overrun the threshold by at most one record.
        if ((member.size() >= kHistoryMaxMemberBytes || i + 1 == records.size()) && !flush(r.seq))
            return {};
    }
    zip.close();
    if (zip.getZipError() != ZIP_OK)
        return {};
    return archive;
}

}  // namespace zov::service
