/*
 * Keeps, per sender, the chunks of one unfinished payload and joins them when the last chunk
 * comes. take reads the marker and routes first, middle and last chunks through append, which
 * alone enforces the byte limit; a whole chunk never touches the pending state.
 */
#include "team/chunk_reassembly.h"

#include <QDebug>

#include "team/paint_frames.h"

ChunkReassembler::ChunkReassembler(int maxPendingBytes) : maxPendingBytes_(maxPendingBytes) {}

bool ChunkReassembler::append(int senderId, const QByteArray& chunk) {
    auto it = pending_.find(senderId);
    if (it == pending_.end()) {
        return false;
    }
    // The marker byte is not counted: with a limit of 10 and 8 bytes pending, a 4-byte chunk adds
    // 3, making 11, so the pending payload is dropped.
    const qint64 payload = chunk.size() - 1;
    if (it->bytes + payload > maxPendingBytes_) {
        qWarning() << "room paint: unfinished payload of member" << senderId << "passes"
                   << maxPendingBytes_ << "bytes, dropped";
        pending_.erase(it);
        return false;
    }
    it->parts.append(chunk);
    it->bytes += payload;
    return true;
}

std::optional<QByteArray> ChunkReassembler::take(int senderId, const QByteArray& chunk) {
    if (chunk.size() <= 1) {
        return std::nullopt;
    }
    switch (ChunkPart(chunk.at(0))) {
        case ChunkPart::Whole:
            return chunk.mid(1);
        case ChunkPart::First:
            // Removing first resets the byte count, so a restarted payload counts from zero.
            pending_.remove(senderId);
            pending_.insert(senderId, Pending{});
            append(senderId, chunk);
            return std::nullopt;
        case ChunkPart::Middle:
            append(senderId, chunk);
            return std::nullopt;
        case ChunkPart::Last: {
            // A last chunk with nothing pending, or one that passes the limit, completes nothing.
            if (!append(senderId, chunk)) {
                return std::nullopt;
            }
            const Pending done = pending_.take(senderId);
            QByteArray payload;
            payload.reserve(int(done.bytes));
            for (const QByteArray& part : done.parts) {
                payload.append(part.constData() + 1, part.size() - 1);
            }
            return payload;
        }
    }
    return std::nullopt;
}
