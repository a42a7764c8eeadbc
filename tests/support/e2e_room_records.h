#pragma once

// What the room end-to-end tests read back from outside the programs: the
// strokes of a ".zov" document a painter saved (through the program's own
// package reader), layer pixels compared, and the paint records the service
// stored for a room (its message list, put back together with the client's
// own chunk and payload readers).

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include "engine/history/document_draft_matcher.h"
#include "engine/history/draft_data.h"
#include "engine/history/draft_package.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/history_entry.h"
#include "team/chunk_reassembly.h"
#include "team/paint_frames.h"

namespace e2e_room {

// The strokes recorded in a saved document (a private draft of a room's
// work keeps its painter's floor only, as the records of a painter alone);
// -1 with error set when the document cannot be read. `work` is a scratch
// folder of the caller's.
inline int documentStrokes(const QString& document, const QString& work, QString* error) {
    class FolderMatcher : public DocumentDraftMatcher {
    public:
        explicit FolderMatcher(QString folder) : folder_(std::move(folder)) {}
        QString matchDraftForFile(const QString&, const QString&) override { return folder_; }

    private:
        QString folder_;
    };
    QDir(work).removeRecursively();
    FolderMatcher matcher(work + "/draft");
    DocumentDraftMatcher::install(&matcher);
    QString why;
    const auto drafts = importPackageSimple(document, work + "/extract", why);
    DocumentDraftMatcher::install(nullptr);
    if (drafts.size() != 1 || !drafts.front()->load()) {
        *error = QStringLiteral("%1 not read: %2").arg(document, why);
        return -1;
    }
    int strokes = 0;
    // The document's record is the saved one or the working one; a private
    // draft is saved as an autosave, whose history entries follow the
    // record's actions in its undo list.
    for (const DrawData* record :
         {drafts.front()->savedDrawData(), drafts.front()->workDrawData()}) {
        if (!record) {
            continue;
        }
        int n = 0;
        for (const auto* list : {&record->allactions(), &record->redoundoactions()}) {
            for (const google::protobuf::Any& action : *list) {
                UnwrappedEntry entry;
                n += unwrapHistoryEntry(action, &entry) && entry.type == RecordType::DrawLine;
            }
        }
        strokes = qMax(strokes, n);
    }
    return strokes;
}

// Pixels of a layer that are not transparent.
inline int paintedPixels(const QImage& layer) {
    int n = 0;
    for (int y = 0; y < layer.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(layer.constScanLine(y));
        for (int x = 0; x < layer.width(); ++x) {
            n += row[x] != 0 ? 1 : 0;
        }
    }
    return n;
}

// The bounding box of a layer's paint.
inline QRect paintedBox(const QImage& layer) {
    QRect box;
    for (int y = 0; y < layer.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(layer.constScanLine(y));
        for (int x = 0; x < layer.width(); ++x) {
            if (row[x] != 0) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

// Pixels whose channels differ by more than tolerance (-1 for other sizes).
inline int differingChannels(const QImage& a, const QImage& b, int tolerance) {
    if (a.size() != b.size()) {
        return -1;
    }
    const QImage p = a.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const QImage q = b.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    int n = 0;
    for (int y = 0; y < p.height(); ++y) {
        const uchar* r = p.constScanLine(y);
        const uchar* s = q.constScanLine(y);
        for (int x = 0; x < p.width() * 4; x += 4) {
            for (int c = 0; c < 4; ++c) {
                if (qAbs(int(r[x + c]) - int(s[x + c])) > tolerance) {
                    ++n;
                    break;
                }
            }
        }
    }
    return n;
}

// Where two exports' layers disagree (empty when they agree): every layer
// that holds paint in one has a layer with the same pixels (within tolerance)
// in the other. Names are not compared: each member names the layers it
// made for the floors itself.
inline QString layersDisagree(const QMap<QString, QImage>& a, const QMap<QString, QImage>& b,
                              int tolerance) {
    QList<QString> unmatched;
    for (auto it = b.begin(); it != b.end(); ++it) {
        if (paintedPixels(it.value()) > 0) {
            unmatched << it.key();
        }
    }
    for (auto it = a.begin(); it != a.end(); ++it) {
        if (paintedPixels(it.value()) == 0) {
            continue;
        }
        bool found = false;
        for (int i = 0; i < unmatched.size() && !found; ++i) {
            if (differingChannels(it.value(), b.value(unmatched.at(i)), tolerance) == 0) {
                unmatched.removeAt(i);
                found = true;
            }
        }
        if (!found) {
            return QStringLiteral("layer %1 (%2 painted pixels) has no match")
                .arg(it.key())
                .arg(paintedPixels(it.value()));
        }
    }
    if (!unmatched.isEmpty()) {
        return QStringLiteral("layers %1 have no match").arg(QStringList(unmatched).join(','));
    }
    return {};
}

// One history entry a member sent, as the service stored it.
struct StoredEntry {
    qint64 seq = 0;       // the room's number of the chunk that completed it
    qint64 senderId = 0;  // the sender the service recorded
    int number = 0;       // the sender's own entry number
    UnwrappedEntry entry;
    std::vector<BrushMsg> brushes;  // the brushes that travelled with it
};

// The paint entries of a room's message list (inline entries only: the tests'
// rooms stay far below the archive threshold), in stored order. Payloads of
// other kinds (brushes, user cards) are left out.
inline QList<StoredEntry> storedEntries(const QJsonArray& list, QString* error) {
    QList<StoredEntry> out;
    ChunkReassembler chunks;
    qint64 lastSeq = 0;
    for (const auto& v : list) {
        const QJsonObject m = v.toObject();
        const qint64 seq = static_cast<qint64>(m.value(QStringLiteral("seq")).toDouble());
        if (seq <= lastSeq) {
            *error = QStringLiteral("seq %1 after %2").arg(seq).arg(lastSeq);
            return {};
        }
        lastSeq = seq;
        if (m.value(QStringLiteral("type")).toInt() != 2) {
            *error = QStringLiteral("entry %1 of type %2").arg(seq).arg(m.value("type").toInt());
            return {};
        }
        const qint64 sender = static_cast<qint64>(m.value(QStringLiteral("userId")).toDouble());
        const QByteArray chunk =
            QByteArray::fromBase64(m.value(QStringLiteral("msg")).toString().toLatin1());
        const auto payload = chunks.take(int(sender), chunk);
        if (!payload) {
            continue;
        }
        google::protobuf::Any any;
        MPSendMsg batch;
        if (!anyFromBytes(payload->constData(), payload->size(), &any) || !any.UnpackTo(&batch)) {
            continue;  // a brush or a user card
        }
        for (int i = 0; i < batch.actions_size(); ++i) {
            StoredEntry e;
            e.seq = seq;
            e.senderId = sender;
            e.number = batch.startnumber() + i;
            e.brushes.assign(batch.brushmsgs().begin(), batch.brushmsgs().end());
            if (!unwrapHistoryEntry(batch.actions(i), &e.entry)) {
                *error = QStringLiteral("entry %1 of %2 not read").arg(e.number).arg(sender);
                return {};
            }
            out.append(e);
        }
    }
    return out;
}

}  // namespace e2e_room
