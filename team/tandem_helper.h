#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <functional>
#include <vector>

#include "team/room_records.h"

class Layer;
class TandemCanvas;
class QIODevice;
class WebSocketDataEntity;

// The room protocol of one open canvas. Every message of the room WebSocket
// comes in through onReceive; it is decoded, its data turned into a record,
// and the record is handed to the canvas (which owns the room state and
// applies paint) or announced by a signal to the room panel. It also walks
// the room's history when the canvas catches up. It sends nothing.
//
// Signals are emitted after the canvas's GL context has been left, and the
// records they carry are shared, so a receiver may take them queued (those
// that open dialogs should: a nested event loop would dispatch again inside
// the emission).
class TandemHelper : public QObject {
    Q_OBJECT
public:
    explicit TandemHelper(TandemCanvas* canvas, QObject* parent = nullptr);

    // The canvas goes first: it detaches itself, after which nothing is
    // dispatched.
    void setCanvas(TandemCanvas* canvas) { canvas_ = canvas; }
    TandemCanvas* canvas() const { return canvas_; }

    // One received message (binary as it is, text as its UTF-8 bytes).
    void onReceive(const QByteArray& frame);
    // The frame's first byte and its length minus the 4 length bytes.
    void handleFrame(const char* bytes, qint64 compressedLength);
    void dispatch(const WebSocketDataEntity& entity);

    // The room's message list from its reply, or null for an empty object.
    static QSharedPointer<HistoryPaintData> parseHistoryList(const QJsonObject& reply);
    // Walks the list from `index`: inline entries go to the canvas at once, a
    // file entry asks for its download (notifyDownloadPaintFile) and the walk
    // goes on when it has arrived. Index 0 starts a load, which supersedes any
    // earlier one still waiting for a download.
    void loadHistoryFrom(QSharedPointer<HistoryPaintData> list, int index);
    // Reads one downloaded history file into the canvas, in memory.
    void loadPaintFile(const QString& path);
    // The same for a file downloaded into memory.
    void loadPaintBytes(const QByteArray& bytes);
    // The list whose walk is under way, or null.
    QSharedPointer<HistoryPaintData> currentHistoryLoad() const { return currentLoad_; }

public Q_SLOTS:
    void paintFileDownloadSuccess(const QString& localFileUrl,
                                  QSharedPointer<HistoryPaintData> data, int index);
    void paintFileDownloadFailed(QSharedPointer<HistoryPaintData> data, int index);
    // A history file fetched into memory: read, then the walk goes on.
    void paintFileDownloaded(const QByteArray& bytes, QSharedPointer<HistoryPaintData> data,
                             int index);

Q_SIGNALS:
    void updateRoomInfo(QSharedPointer<RoomInitData> roomInfo);
    void setRoomLeftTimerTicker(qint64 timeMs);
    void youAreKicked();
    void youAreKickedOff();
    void showRequestControlApplyDialog(QSharedPointer<ReqControlNotice> reqControlNotice);
    void showApplyControlRet(QSharedPointer<ControlRet> controlRet, bool isAgree,
                             bool imController);
    void recieveMsgFromServer(QString msg);
    void controlsChanged(QSharedPointer<RoomInitData> roomInfo, QMap<int, Layer*> bottomLayers);
    void checkShowControlView(QSharedPointer<RoomInitData> roomInfo);
    void notifyDownloadPaintFile(QString fileUrl, QSharedPointer<HistoryPaintData> data, int index);
    void notifySyncPaintDataFailed();

private:
    using Emissions = std::vector<std::function<void()>>;
    void readArchive(QIODevice* archive);
    void stageOne(const WebSocketDataEntity& entity, Emissions* later);
    void stageTwo(const WebSocketDataEntity& entity, Emissions* later);
    void emitControls(const QSharedPointer<RoomInitData>& room, Emissions* later);
    void runEmissions(Emissions* later);

    TandemCanvas* canvas_ = nullptr;
    QSharedPointer<HistoryPaintData> currentLoad_;
};
