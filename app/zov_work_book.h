#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QSharedPointer>
#include <QString>

#include <functional>

#include "ui/kit/custom_widget.h"

struct HistoryPaintData;
class EngineDraft;
class EngineWork;
class PanelAnimation;
class QLabel;
class QScrollBar;
class QWebSocket;

// The page of one open work in the work area: it owns the work, frames the
// work's canvas with two scroll bars, a zoom label and a rotation label, and
// keeps them in step with the canvas view. A room's book also holds the
// WebSocket to the room server (zov_work_book_room.cpp).
class ZovWorkBook : public CustomWidget {
    Q_OBJECT
public:
    explicit ZovWorkBook(QWidget* parent = nullptr);
    // Deletes the work first, so a socket closing afterwards finds no work.
    ~ZovWorkBook() override;

    // Each gives the book its work; false when the engine made none (the
    // book then shows nothing and the caller discards it).
    bool openDraft(EngineDraft* draft);
    bool newWork(const QString& name, int width, int height, int resolution);
    bool openFile(const QString& documentPath);
    bool newWorkFromImage(const QString& imagePath, QString* error);
    bool connectTeam(int roomId);

    EngineWork* work() const { return engineWork_; }
    bool isTeam() const { return roomSocket_ != nullptr; }
    bool sendBinary(const QByteArray& frame);
    QWebSocket* roomSocket() const { return roomSocket_; }
    int zoomValue() const { return zoomPercent_; }
    int rotateAngle() const { return rotationDegrees_; }
    QScrollBar* hScrollBar() const { return hScrollBar_; }
    QScrollBar* vScrollBar() const { return vScrollBar_; }
    QLabel* zoomLabel() const { return zoomLabel_; }
    QLabel* rotateLabel() const { return rotateLabel_; }

    // The room server's address (set when the room was joined).
    static QString roomUrl();
    // Reached when the room connection drops while still in the room: the
    // disconnection prompt of the room dialogs. It returns 1 (reconnect), 2
    // (save a private draft and leave) or 0 (leave). Until the room dialogs
    // exist, a box with those three answers.
    using DisconnectPrompt = int (*)();
    static void setDisconnectPrompt(DisconnectPrompt prompt);
    // Reached when the room's history cannot be fetched: 1 tries again, any
    // other answer leaves the room. Until the room dialogs bring their own, a
    // box with "重试" and "退出房间".
    using SyncFailedPrompt = int (*)();
    static void setSyncFailedPrompt(SyncFailedPrompt prompt);

    // Runs `then` (posted, with `context` as its receiver) once the room
    // server has answered a ping on this book's open socket, i.e. the room's
    // connection is alive. Dropped when the socket is not open or drops first:
    // a failure that came with the server's going away is the disconnection
    // page's to tell, and the painter is not asked twice about one outage. A
    // connection that answers nothing for kRoomAnswerLimitMs yet stays open
    // counts as alive.
    void whenRoomAnswers(QObject* context, std::function<void()> then);
    static constexpr int kRoomAnswerLimitMs = 10000;

public Q_SLOTS:
    void onCanvasMoved(int rangeh, int valueh, int steph, int rangev, int valuev, int stepv);
    void onCanvasZoomed(int zoom);
    void onCanvasRotated(int angle);
    void onHScrollBarValueChanged(int value);
    void onVScrollBarValueChanged(int value);
    void onWSConnected();
    void onWSDisconnected();
    void onWSReceiveText(const QString& text);
    void onWSReceiveBin(const QByteArray& bytes);
    void onWSError(QAbstractSocket::SocketError error);
    // The room's messages from beginSeq, for the canvas's history.
    void onLoadTeamData(int beginSeq, int roomId);
    // One history file the message list names, fetched into memory.
    void onLoadTeamPaintFile(const QString& fileUrl, QSharedPointer<HistoryPaintData> data,
                             int index);
    // The history could not be fetched: the painter retries or leaves.
    void onTeamSyncFailed();
    void askAfterSyncFailed();
    void onShouldOpenGif(bool open);
    // Follows the timeline switch: shows the timeline (making it, and the
    // work's first frame, when there is none yet) or hides and closes it.
    void onAnimationHideShow();

    // The work's animation timeline, made when the work first asks for it
    // (the main window places it below the work area); null before.
    PanelAnimation* animationPanel() const { return panelAnimation_; }
    bool isAnimationShown() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void buildView();
    void openRoomSocket();

    void makeAnimationPanel();

    EngineWork* engineWork_ = nullptr;
    PanelAnimation* panelAnimation_ = nullptr;
    bool followsTimelineSwitch_ = false;
    QScrollBar* hScrollBar_ = nullptr;
    QScrollBar* vScrollBar_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
    QLabel* rotateLabel_ = nullptr;
    int zoomPercent_ = 0;
    int rotationDegrees_ = 0;
    bool syncScroll_ = true;
    QWebSocket* roomSocket_ = nullptr;
    // The session the socket authenticates with, kept for reconnections.
    QString roomToken_;
    bool disconnectPromptOpen_ = false;
    bool syncPromptOpen_ = false;
    // The pending liveness checks of whenRoomAnswers (one child each), all
    // dropped when the socket drops.
    QObject* roomChecks_ = nullptr;
    quint32 roomCheckSerial_ = 0;
};
