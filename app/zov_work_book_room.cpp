// The room connection of a team work book: one WebSocket to the room server,
// no timer, no ping and no automatic reconnection; a dropped connection is
// answered with the disconnection prompt. Received frames go to the work's
// room protocol (TandemHelper), the canvas sends through the book's socket,
// and the book fetches the room's history when the canvas asks for it.

#include <QDebug>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <memory>

#include "app/zov_work_area.h"
#include "app/zov_work_book.h"
#include "engine/api/engine_runtime.h"
#include "engine/api/work/engine_work.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "foundation/setting.h"
#include "online/zov_api.h"
#include "team/room_records.h"
#include "team/tandem_helper.h"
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

int defaultSyncFailedPrompt() {
    ZovMessageBox box(QStringLiteral("合画数据下载失败，请重试或退出房间"), QStringLiteral("合画"),
                      true);
    box.setOkText(QStringLiteral("重试"));
    if (box.cancelButton()) {
        box.cancelButton()->setText(QStringLiteral("退出房间"));
    }
    return box.exec() == QDialog::Accepted ? 1 : 0;
}

ZovWorkBook::DisconnectPrompt s_prompt = &defaultDisconnectPrompt;
ZovWorkBook::SyncFailedPrompt s_syncPrompt = &defaultSyncFailedPrompt;

TandemHelper* helperOf(EngineWork* work) {
    return work ? qobject_cast<TandemHelper*>(work->teamHelper()) : nullptr;
}

// A history file's address as the message list gives it: absolute, or a path
// of the service.
QUrl historyFileUrl(const QString& fileUrl) {
    const QUrl url(fileUrl);
    if (url.isRelative()) {
        return QUrl(ZovApi::serviceBase()).resolved(url);
    }
    return url;
}

}  // namespace

void ZovWorkBook::setDisconnectPrompt(DisconnectPrompt prompt) {
    s_prompt = prompt ? prompt : &defaultDisconnectPrompt;
}

void ZovWorkBook::setSyncFailedPrompt(SyncFailedPrompt prompt) {
    s_syncPrompt = prompt ? prompt : &defaultSyncFailedPrompt;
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
    connect(engineWork_, &EngineWork::teamLoadHistoryData, this, &ZovWorkBook::onLoadTeamData);
    if (TandemHelper* helper = helperOf(engineWork_)) {
        connect(helper, &TandemHelper::notifyDownloadPaintFile, this,
                &ZovWorkBook::onLoadTeamPaintFile);
        // The prompt opens a dialog: never inside the helper's dispatch.
        connect(helper, &TandemHelper::notifySyncPaintDataFailed, this,
                &ZovWorkBook::onTeamSyncFailed, Qt::QueuedConnection);
    }
    if (CoreFunctionWidget* canvas = engineWork_->canvasWidget()) {
        QPointer<ZovWorkBook> self(this);
        canvas->setRoomSender(
            [self](const QByteArray& frame) { return self && self->sendBinary(frame); });
    }
    roomToken_ = Setting::instance()->user.token;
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
    // The address names only the user; the service admits the socket by the
    // session it carries.
    QNetworkRequest request{QUrl(roomUrl())};
    if (!roomToken_.isEmpty()) {
        request.setRawHeader("Authorization", "Bearer " + roomToken_.toUtf8());
    }
    roomSocket_->open(request);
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
    if (TandemHelper* helper = helperOf(engineWork_)) {
        helper->onReceive(text.toUtf8());
    }
}

void ZovWorkBook::onWSReceiveBin(const QByteArray& bytes) {
    if (TandemHelper* helper = helperOf(engineWork_)) {
        helper->onReceive(bytes);
    }
}

void ZovWorkBook::onWSDisconnected() {
    // Whatever waited for the server's answer has its answer now.
    delete roomChecks_;
    roomChecks_ = nullptr;
    const setting::Team& team = Setting::instance()->team;
    if (!team.inTeamMode || team.kicked || team.timeUp || team.leaving || !engineWork_ ||
        disconnectPromptOpen_) {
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

void ZovWorkBook::onLoadTeamData(int beginSeq, int roomId) {
    QPointer<ZovWorkBook> self(this);
    ZovNetCallBack cb;
    // A list that cannot be fetched is a failed history download like any
    // other: retry or leave, and no second notice when the server is gone.
    cb.handleNetError = true;
    cb.callback = [self](bool ok, const QJsonObject& reply) {
        if (!self) {
            return;
        }
        if (!ok && reply.contains(QStringLiteral("netError"))) {
            self->onTeamSyncFailed();
            return;
        }
        TandemHelper* helper = helperOf(self->engineWork_);
        if (ok && reply.contains(QStringLiteral("status")) &&
            reply.value(QStringLiteral("status")).toInt(-1) == 0) {
            const QSharedPointer<HistoryPaintData> list = TandemHelper::parseHistoryList(reply);
            if (list && list->status == 0 && helper) {
                helper->loadHistoryFrom(list, 0);
                return;
            }
            Setting::instance()->team.requestExitRoom(true);
            ZovMessageBox(QStringLiteral("加载合画数据错误！"), QStringLiteral("合画"), false)
                .exec();
            return;
        }
        Setting::instance()->team.requestExitRoom(true);
        ZovMessageBox(QStringLiteral("加载合画数据失败！") +
                          reply.value(QStringLiteral("message")).toString(),
                      QStringLiteral("合画"), false)
            .exec();
    };
    ZovApi::instanceFor(this)->getRoomMsgList(roomId, beginSeq, 0, cb);
}

void ZovWorkBook::onLoadTeamPaintFile(const QString& fileUrl, QSharedPointer<HistoryPaintData> data,
                                      int index) {
    const QUrl url = historyFileUrl(fileUrl);
    QPointer<ZovWorkBook> self(this);
    const auto failed = [self, data, index] {
        if (TandemHelper* helper = self ? helperOf(self->engineWork_) : nullptr) {
            helper->paintFileDownloadFailed(data, index);
        }
    };
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        qDebug() << "room history: a file address that is no web address was refused";
        failed();
        return;
    }
    // The file is read in memory: nothing of it reaches the disk.
    ZovApi::instanceFor(this)->download(
        url, [self, data, index, failed](bool ok, QNetworkReply* reply) {
            if (!self) {
                return;
            }
            const QByteArray body = ok ? reply->readAll() : QByteArray();
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (!ok || body.isEmpty() || (length.isValid() && length.toLongLong() != body.size())) {
                failed();
                return;
            }
            if (TandemHelper* helper = helperOf(self->engineWork_)) {
                helper->paintFileDownloaded(body, data, index);
            }
        });
}

void ZovWorkBook::onTeamSyncFailed() {
    if (!engineWork_ || syncPromptOpen_ || !Setting::instance()->team.inTeamMode) {
        return;
    }
    // When the room server itself went away, the socket's drop follows the
    // failed download, later the more loaded the machine is: ask only once
    // the server has answered on the room's connection, and leave the painter
    // to the disconnection page otherwise.
    whenRoomAnswers(this, [this] { askAfterSyncFailed(); });
}

void ZovWorkBook::whenRoomAnswers(QObject* context, std::function<void()> then) {
    if (!roomSocket_ || roomSocket_->state() != QAbstractSocket::ConnectedState || !then) {
        return;
    }
    if (!context) {
        context = this;
    }
    if (!roomChecks_) {
        roomChecks_ = new QObject(this);
    }
    auto* check = new QObject(roomChecks_);
    const QByteArray payload = "alive " + QByteArray::number(++roomCheckSerial_);
    QPointer<ZovWorkBook> self(this);
    QPointer<QObject> receiver(context);
    auto settled = std::make_shared<bool>(false);
    auto settle = [self, receiver, check, settled, then] {
        // Once: the check goes with its first answer.
        if (*settled) {
            return;
        }
        *settled = true;
        check->deleteLater();
        if (!receiver) {
            return;
        }
        // Posted: never inside the socket's own signal, and only while the
        // connection is still open when it runs.
        QTimer::singleShot(0, receiver.data(), [self, then] {
            if (self && self->roomSocket_ &&
                self->roomSocket_->state() == QAbstractSocket::ConnectedState) {
                then();
            }
        });
    };
    connect(roomSocket_, &QWebSocket::pong, check,
            [payload, settle](quint64, const QByteArray& answered) {
                if (answered == payload) {
                    settle();
                }
            });
    QTimer::singleShot(kRoomAnswerLimitMs, check, settle);
    roomSocket_->ping(payload);
}

void ZovWorkBook::askAfterSyncFailed() {
    if (!engineWork_ || syncPromptOpen_ || disconnectPromptOpen_ ||
        !Setting::instance()->team.inTeamMode || !roomSocket_ ||
        roomSocket_->state() != QAbstractSocket::ConnectedState) {
        return;
    }
    syncPromptOpen_ = true;
    const int result = s_syncPrompt();
    syncPromptOpen_ = false;
    CoreFunctionWidget* canvas = engineWork_ ? engineWork_->canvasWidget() : nullptr;
    if (result == 1 && canvas) {
        canvas->requestRoomHistory();
    } else {
        Setting::instance()->team.requestExitRoom(true);
    }
}
