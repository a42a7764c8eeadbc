#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <optional>

// Puts the paint chunks of each sender back together. Chunks arrive in the
// room's sequence order, each as [marker][payload bytes]:
//   4  whole   the payload at once
//   1  first   starts the sender's pending payload, dropping an unfinished one
//   3  middle  appended to the pending payload, if there is one
//   2  last    appended, and the pending payload is complete
// Anything else, and a chunk of one byte or less, is ignored.
class ChunkReassembler {
public:
    // An unfinished payload that grows beyond this is dropped with the rest of
    // its chunks: a peer cannot make us hold more than this per sender.
    static constexpr int kMaxPendingBytes = 64 * 1024 * 1024;

    explicit ChunkReassembler(int maxPendingBytes = kMaxPendingBytes);

    // The payload that `chunk` completes for `senderId`, if any.
    std::optional<QByteArray> take(int senderId, const QByteArray& chunk);

    bool hasPending(int senderId) const { return pending_.contains(senderId); }
    void clear() { pending_.clear(); }

private:
    struct Pending {
        QList<QByteArray> parts;
        qint64 bytes = 0;
    };
    bool append(int senderId, const QByteArray& chunk);

    int maxPendingBytes_;
    QHash<int, Pending> pending_;
};
