#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace zov::service {

// One paint chunk as a history file keeps it.
struct HistoryRecord {
    std::uint32_t seq = 0;
    std::uint32_t userId = 0;
    QByteArray chunk;  // part marker, then payload bytes
};

// A room's history file: a ZIP archive whose members hold records laid end to
// end, with no header of their own:
//   offset 0   4 bytes  seq     paint sequence number, unsigned little-endian
//   offset 4   4 bytes  userId  the sender, unsigned little-endian
//   offset 8   4 bytes  n       the chunk's length, unsigned little-endian
//   offset 12  n bytes  the chunk
// Records go into members in seq order; a member is closed once it holds
// kMaxMemberBytes or more, so readers that take a member whole in memory stay
// bounded. Empty when the archive could not be made.
QByteArray packHistoryArchive(const std::vector<HistoryRecord>& records);

constexpr int kHistoryMaxMemberBytes = 4 * 1024 * 1024;

}  // namespace zov::service
