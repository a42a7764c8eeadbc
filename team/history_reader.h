#pragma once

#include <QByteArray>
#include <functional>
#include <memory>

#include "team/room_records.h"

class QIODevice;

// The room's history files: a ZIP archive whose members each hold records
// laid end to end, with no header of their own:
//   offset 0   4 bytes  seq     paint sequence number, unsigned little-endian
//   offset 4   4 bytes  userId  the sender, unsigned little-endian
//   offset 8   4 bytes  n       the chunk's length, unsigned little-endian
//   offset 12  n bytes  the chunk: part marker, then payload bytes

using HistoryRecordSink = std::function<void(std::unique_ptr<HisPData>)>;

constexpr int kHistoryRecordHeaderSize = 12;

// Hands every record of one member's bytes to `sink` as soon as it is read.
// Reading ends at the end of the bytes or at a record that does not fit into
// what remains (the lengths are added without overflow); a record that ends
// exactly at the end is delivered. Returns the number of records delivered.
int readHistoryRecords(const QByteArray& bytes, const HistoryRecordSink& sink);

enum class HistoryArchiveResult {
    Read,             // every member was read
    NotOpened,        // the archive could not be opened
    NoMembers,        // not an archive, or one without members
    MemberNotOpened,  // a member could not be opened; the members after it were not read
    MemberNotRead,  // a member was empty, too large or damaged; the members after it were not read
};

// Reads the archive member by member in memory, in archive order, handing
// every record to `sink`. Nothing is written to disk: the members' names are
// never used. A member stating or yielding more than kMaxHistoryMemberSize
// bytes is not read.
constexpr qint64 kMaxHistoryMemberSize = 256 * 1024 * 1024;
HistoryArchiveResult readHistoryArchive(QIODevice* archive, const HistoryRecordSink& sink);
