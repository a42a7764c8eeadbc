// The room connection of a team work book: one WebSocket to the room server,
// no timer, no ping and no automatic reconnection; a dropped connection is
// answered with the disconnection prompt.

#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include "app/room_frames.h"
#include "app/zov_work_area.h"
#include "app/zov_work_book.h"
#include "engine/api/engine_runtime.h"
#include "engine/api/work/engine_work.h"
#include "foundation/setting.h"
#include "ui/kit/zov_message_box.h"

namespace {

int defaultDisconnectPrompt() {
    // Stand-in for the room dialogs' disconnection page: "重连" is the box's
    // OK, anything else leaves the room.
    ZovMessageBox box(QStringLiteral("网络出问题了，您已断开了链接..."), QStringLiteral("控制"),
                      true);
    box.setOkText(QStringLiteral("重连"));
    return box.exec() == QDialog::Accepted ? 1 : 0;
}

ZovWorkBook::DisconnectPrompt s_prompt = &defaultDisconnectPrompt;

}  // namespace

void ZovWorkBook::setDisconnectPrompt(DisconnectPrompt prompt) {
    s_prompt = prompt ? prompt : &defaultDisconnectPrompt;
}

QString ZovWorkBook::roomUrl() {
    return Setting::instance()->team.wsUrl;
}

bool ZovWorkBook::connectTeam(int roomId) {
    engineWork_ = EngineRuntime::instance()->openTeamWork(roomId);
    if (!engineWork_) {
        return false;
    }
    buildView();
    roomSocket_ = new QWebSocket(QString(), QWebSocketProtocol::Version13, this);
    connect(roomSocket_, &QWebSocket::connected, this, &ZovWorkBook::onWSConnected);
    connect(roomSocket_, &QWebSocket::disconnected, this, &ZovWorkBook::onWSDisconnected);
    connect(roomSocket_, &QWebSocket::textMessageReceived, this, &ZovWorkBook::onWSReceiveText);
    connect(roomSocket_, &QWebSocket::binaryMessageReceived, this, &ZovWorkBook::onWSReceiveBin);
    connect(roomSocket_,
            static_cast<void (QWebSocket::*)(QAbstractSocket::SocketError)>(&QWebSocket::error),
            this, &ZovWorkBook::onWSError);
    openRoomSocket();
    return true;
}

void ZovWorkBook::openRoomSocket() {
    roomSocket_->open(QUrl(roomUrl()));
}

bool ZovWorkBook::sendBinary(const QByteArray& frame) {
    if (!roomSocket_) {
        return false;
    }
    return roomSocket_->sendBinaryMessage(frame) >= frame.size();
}

void ZovWorkBook::onWSConnected() {}

void ZovWorkBook::onWSError(QAbstractSocket::SocketError error) {
    Q_UNUSED(error);
}

void ZovWorkBook::onWSReceiveText(const QString& text) {
    if (engineWork_) {
        RoomFrames::deliver(engineWork_, text.toUtf8());
    }
}

void ZovWorkBook::onWSReceiveBin(const QByteArray& bytes) {
    if (engineWork_) {
        RoomFrames::deliver(engineWork_, bytes);
    }
}

void ZovWorkBook::onWSDisconnected() {
    const setting::Team& team = Setting::instance()->team;
    if (!team.inTeamMode || team.kicked || team.timeUp || !engineWork_ || disconnectPromptOpen_) {
        return;
    }
    disconnectPromptOpen_ = true;
    const int result = s_prompt();
    disconnectPromptOpen_ = false;
    if (result == 1) {
        if (roomSocket_) {
            openRoomSocket();
        }
        return;
    }
    if (result == 2) {
        ZovWorkArea::instance()->saveCurrent();
    }
    // Leaving closes this book and its socket: not from inside the socket's
    // own signal, which is still being delivered.
    QTimer::singleShot(0, &Setting::instance()->team,
                       [] { Setting::instance()->team.requestExitRoom(false); });
}
