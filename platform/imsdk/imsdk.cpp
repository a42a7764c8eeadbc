// libimsdk.so: the instant-messaging library of the room chat, over the chat
// relay of zov-service (see service/chat/chat_frame.h for the wire format).
//
// The calls only check their arguments and hand the request to the library's
// own thread, which owns the one WebSocket to the relay; every callback runs
// on that thread. The socket opens on the first request and again on the next
// request after it dropped, signing in again and rejoining the groups of the
// last sign-in before anything else is sent.
#include "platform/imsdk/imsdk.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSet>
#include <QThread>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

// Gives each entry point below C linkage and default symbol visibility, so the loader can find it
// by its plain name.
#define IMSDK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Counted in UTF-16 units of the joined text, in TIMMsgSendNewMsg.
constexpr int kMaxText = 2000;  // characters of one line; the relay refuses more
constexpr int kMaxId = 128;
constexpr int kMaxSignature = 256;
// Limits both a whole incoming message and a single frame to 1 MiB.
constexpr qint64 kMaxFrame = 1024 * 1024;

// A callback and its opaque pointer, held until a result frame or failAll answers the request.
struct Pending {
    TIMCommCallback cb = nullptr;
    const void* userData = nullptr;
};

QByteArray compact(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

void deliverMessages(const QByteArray& json);

// Lives on the library's thread.
class Client : public QObject {
public:
    void setServer(const QUrl& url) { url_ = url; }

    // Only requests that have a callback are tracked. The frame is remembered for replay before it
    // is sent or queued, so a join made while the socket is down still counts.
    void request(qint64 seq, QJsonObject frame, Pending p) {
        frame.insert(QStringLiteral("seq"), seq);
        if (p.cb)
            pending_[seq] = p;
        remember(frame);
        if (ws_ && ws_->state() == QAbstractSocket::ConnectedState) {
            ws_->sendTextMessage(QString::fromUtf8(compact(frame)));
            return;
        }
        // Queued frames keep call order and go out behind the frames queued earlier.
        outbox_.append(compact(frame));
        open();
    }

    // Every outstanding callback is failed before the socket is deleted, so each tracked request
    // gets exactly one answer.
    void shutdown() {
        failAll();
        delete ws_;
        ws_ = nullptr;
    }

private:
    // What a new socket must repeat: the last sign-in and the groups joined since.
    void remember(const QJsonObject& frame) {
        const QString op = frame.value(QStringLiteral("op")).toString();
        const QString group = frame.value(QStringLiteral("groupId")).toString();
        // A new login replaces the old one and forgets its groups. Its seq is set to 0, so onText
        // drops the answer to a replayed login instead of matching it to a caller.
        if (op == QLatin1String("login")) {
            login_ = frame;
            login_.insert(QStringLiteral("seq"), 0);
            groups_.clear();
        } else if (op == QLatin1String("join")) {
            groups_.insert(group);
        } else if (op == QLatin1String("quit")) {
            groups_.remove(group);
        }
    }

    void open() {
        // While a socket is still connecting, further requests only add to the outbox.
        if (ws_)
            return;  // opening: the outbox goes out once it is connected
        // Without a usable ws or wss server, every queued frame is dropped and every tracked
        // request answers with a network failure.
        if (!url_.isValid() ||
            (url_.scheme() != QLatin1String("ws") && url_.scheme() != QLatin1String("wss"))) {
            outbox_.clear();
            failAll();
            return;
        }
        ws_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        ws_->setMaxAllowedIncomingMessageSize(kMaxFrame);
        ws_->setMaxAllowedIncomingFrameSize(kMaxFrame);
        // Sign in again first: a request already in the outbox was made while signed in.
        const bool resume = !login_.isEmpty() && !outbox_.isEmpty() &&
                            !outbox_.first().contains("\"op\":\"login\"");
        if (resume) {
            QList<QByteArray> first{compact(login_)};
            for (const QString& g : groups_)
                first.append(compact({{QStringLiteral("op"), QStringLiteral("join")},
                                      {QStringLiteral("seq"), 0},
                                      {QStringLiteral("groupId"), g}}));
            outbox_ = first + outbox_;
        }
        QObject::connect(ws_, &QWebSocket::connected, this, [this] {
            const QList<QByteArray> out = std::move(outbox_);
            outbox_.clear();
            for (const QByteArray& text : out)
                ws_->sendTextMessage(QString::fromUtf8(text));
        });
        QObject::connect(ws_, &QWebSocket::disconnected, this, [this] {
            // The error handler may already have dropped this socket. deleteLater is used because
            // the socket is the one emitting this signal.
            if (!ws_)
                return;
            ws_->deleteLater();
            ws_ = nullptr;
            outbox_.clear();
            failAll();
        });
        // A socket that never connected reports an error and may not report
        // its end: both count as the end.
        QObject::connect(ws_, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
                         [this](QAbstractSocket::SocketError) {
                             // An error on a connected socket is left to the disconnected handler.
                             if (!ws_ || ws_->state() == QAbstractSocket::ConnectedState)
                                 return;
                             ws_->deleteLater();
                             ws_ = nullptr;
                             outbox_.clear();
                             failAll();
                         });
        QObject::connect(ws_, &QWebSocket::textMessageReceived, this,
                         [this](const QString& text) { onText(text.toUtf8()); });
        ws_->open(url_);
    }

    void onText(const QByteArray& text) {
        // Text that is not a JSON object parses to an empty object and is ignored.
        const QJsonObject o = QJsonDocument::fromJson(text).object();
        const QString op = o.value(QStringLiteral("op")).toString();
        if (op == QLatin1String("result")) {
            const qint64 seq = static_cast<qint64>(o.value(QStringLiteral("seq")).toDouble());
            const auto it = pending_.find(seq);
            // Replays sent with seq 0, and results for requests without a callback, match nothing
            // and are dropped.
            if (seq == 0 || it == pending_.end())
                return;
            const Pending p = it->second;
            pending_.erase(it);
            const QByteArray desc = o.value(QStringLiteral("desc")).toString().toUtf8();
            // A missing code reports a network failure. desc points into a local buffer that is
            // valid only during the call, and params is always empty.
            p.cb(o.value(QStringLiteral("code")).toInt(TIM_CODE_NETWORK), desc.constData(), "",
                 p.userData);
        } else if (op == QLatin1String("msg")) {
            const QJsonValue messages = o.value(QStringLiteral("messages"));
            if (messages.isArray())
                deliverMessages(QJsonDocument(messages.toArray()).toJson(QJsonDocument::Compact));
        }
    }

    // Requests that can get no answer any more report a network failure.
    void failAll() {
        // Swapped out first, so the map is already empty before any callback runs and cannot
        // change under the loop.
        std::map<qint64, Pending> failed;
        failed.swap(pending_);
        for (const auto& [seq, p] : failed)
            p.cb(TIM_CODE_NETWORK, "network", "", p.userData);
    }

    QUrl url_;
    QWebSocket* ws_ = nullptr;
    QList<QByteArray> outbox_;
    std::map<qint64, Pending> pending_;
    QJsonObject login_;
    QSet<QString> groups_;
};

// One process-wide state shared by caller threads and the client on the library's thread. The
// mutex guards thread, client, server and receivers; the sequence counter and the sign-in flag are
// atomics.
struct Sdk {
    // Receive callbacks are called under this lock, so that once
    // TIMRemoveRecvNewMsgCallback returns no call of that callback is running.
    std::recursive_mutex mutex;
    QThread* thread = nullptr;
    Client* client = nullptr;
    QUrl server;
    std::vector<std::pair<TIMRecvNewMsgCallback, const void*>> receivers;
    // Starts at 1, so 0 never names a caller's request and stays free for replayed frames.
    std::atomic<qint64> nextSeq{1};
    // Set by a successful login and cleared only in stopThread. Join, quit and send read it on the
    // caller's thread before posting.
    std::atomic<bool> signedIn{false};
};

Sdk& sdk() {
    // It is never deleted, so the post routine that runs during application shutdown still finds
    // it.
    static Sdk* s = new Sdk;  // lives as long as the process
    return *s;
}

void deliverMessages(const QByteArray& json) {
    Sdk& s = sdk();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    // A copy, so a callback that adds or removes receivers does not disturb this loop. The mutex
    // is recursive, so such calls from a callback do not deadlock.
    const auto receivers = s.receivers;
    for (const auto& [cb, userData] : receivers)
        cb(json.constData(), userData);
}

void stopThread() {
    Sdk& s = sdk();
    QThread* thread = nullptr;
    Client* client = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(s.mutex);
        // Taken out under the lock, so every later post fails. The shutdown itself runs without
        // the lock, so receive callbacks on the library's thread are not blocked against it.
        std::swap(thread, s.thread);
        std::swap(client, s.client);
        s.signedIn = false;
    }
    if (!thread)
        return;
    // Runs on the client's own thread: it fails the pending requests, deletes the client, then
    // ends that thread's event loop.
    QMetaObject::invokeMethod(
        client,
        [client] {
            client->shutdown();
            delete client;
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    // Waits at most five seconds before deleting the thread object.
    thread->wait(5000);
    delete thread;
}

// Hands a request to the library's thread; false when the library is not initialised.
bool post(const QJsonObject& frame, TIMCommCallback cb, const void* userData) {
    Sdk& s = sdk();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (!s.client)
        return false;
    Client* client = s.client;
    // Numbers are drawn and queued under one lock, so the client receives requests in numbering
    // order.
    const qint64 seq = s.nextSeq++;
    const Pending p{cb, userData};
    QMetaObject::invokeMethod(
        client, [client, seq, frame, p] { client->request(seq, frame, p); }, Qt::QueuedConnection);
    return true;
}

// Counts bytes, not characters; a null or empty string fails. Example: an 18-digit user id passes
// with maxBytes 18, and a 19-digit one fails.
bool plainText(const char* text, int maxBytes) {
    if (!text || !*text)
        return false;
    int n = 0;
    for (const char* c = text; *c; ++c)
        if (++n > maxBytes)
            return false;
    return true;
}

// The relay's signature shape: decimal digits, a dot, 64 hex digits.
bool signatureShape(const char* sig) {
    if (!plainText(sig, kMaxSignature))
        return false;
    const QByteArray s(sig);
    const int dot = s.indexOf('.');
    // Example: "12." followed by 64 lowercase hex digits passes. A leading dot, 63 or 65 digits
    // after the dot, uppercase hex, or a second dot each fail.
    if (dot <= 0 || s.size() - dot - 1 != 64)
        return false;
    for (int i = 0; i < s.size(); ++i) {
        const char c = s.at(i);
        const bool ok = i < dot    ? (c >= '0' && c <= '9')
                        : i == dot ? true
                                   : ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
        if (!ok)
            return false;
    }
    return true;
}

// The signing in answers through the caller's callback; the library notes
// the success on its way.
struct LoginRelay {
    TIMCommCallback cb;
    const void* userData;
};

// Runs on the library's thread whether the relay answered or failAll did, and it always frees the
// relay. A failed login leaves signedIn as it was.
void loginDone(int32_t code, const char* desc, const char* params, const void* userData) {
    auto* relay = static_cast<const LoginRelay*>(userData);
    if (code == 0)
        sdk().signedIn = true;
    if (relay->cb)
        relay->cb(code, desc, params, relay->userData);
    delete relay;
}

}  // namespace

// Stored for later TIMInit calls and forwarded to a running client. There it takes effect on the
// next socket opened, not on one already open.
IMSDK_EXPORT int imsdkSetServer(const char* url) {
    const QUrl u(QString::fromUtf8(url ? url : ""));
    if (!u.isValid() || (u.scheme() != QLatin1String("ws") && u.scheme() != QLatin1String("wss")))
        return TIM_ERR_PARAM;
    Sdk& s = sdk();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.server = u;
    if (s.client) {
        Client* client = s.client;
        QMetaObject::invokeMethod(
            client, [client, u] { client->setServer(u); }, Qt::QueuedConnection);
    }
    return TIM_SUCC;
}

IMSDK_EXPORT int TIMInit(uint64_t, const char*) {
    Sdk& s = sdk();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (s.client)
        return TIM_SUCC;  // already running: the session stays
    // Fails until an application object exists, because the post routine and the thread's event
    // loop depend on it.
    if (!QCoreApplication::instance())
        return TIM_ERR_SDKUNINIT;
    s.thread = new QThread;
    s.thread->setObjectName(QStringLiteral("imsdk"));
    // The server is set before the move, so the very first request already sees it.
    s.client = new Client;
    s.client->setServer(s.server);
    s.client->moveToThread(s.thread);
    s.thread->start();
    // Registered once per process, so repeated TIMInit and TIMUninit cycles do not stack shutdown
    // routines.
    static bool routineAdded = false;
    if (!routineAdded) {
        // The thread and its socket end before the application object does.
        qAddPostRoutine(stopThread);
        routineAdded = true;
    }
    return TIM_SUCC;
}

IMSDK_EXPORT int TIMUninit(void) {
    stopThread();
    return TIM_SUCC;
}

IMSDK_EXPORT int TIMSetConfig(const char* json_config, TIMCommCallback cb, const void* user_data) {
    QJsonParseError error;
    // A null config is parsed as empty text. Only a parse failure is reported; the content itself
    // is ignored.
    QJsonDocument::fromJson(QByteArray(json_config ? json_config : ""), &error);
    if (error.error != QJsonParseError::NoError)
        return TIM_ERR_JSON;
    // Log levels and console output: this library writes no log.
    if (cb)
        cb(0, "", "", user_data);
    return TIM_SUCC;
}

IMSDK_EXPORT void TIMAddRecvNewMsgCallback(TIMRecvNewMsgCallback cb, const void* user_data) {
    if (!cb)
        return;
    Sdk& s = sdk();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    // Duplicates are kept, so a callback added twice runs twice per batch.
    s.receivers.emplace_back(cb, user_data);
}

IMSDK_EXPORT void TIMRemoveRecvNewMsgCallback(TIMRecvNewMsgCallback cb) {
    Sdk& s = sdk();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    auto& r = s.receivers;
    // Removes every registration of `cb`, whatever user data it was added with.
    r.erase(std::remove_if(r.begin(), r.end(), [cb](const auto& e) { return e.first == cb; }),
            r.end());
}

IMSDK_EXPORT int TIMLogin(const char* user_id, const char* user_sig, TIMCommCallback cb,
                          const void* user_data) {
    // The user id must be 1 to 18 decimal digits.
    if (!plainText(user_id, 18) || !signatureShape(user_sig))
        return TIM_ERR_PARAM;
    for (const char* c = user_id; *c; ++c)
        if (*c < '0' || *c > '9')
            return TIM_ERR_PARAM;
    {
        std::lock_guard<std::recursive_mutex> lock(sdk().mutex);
        // Checks the server set by imsdkSetServer, so a login made before one is set fails here
        // and not later as a network failure.
        if (!sdk().server.isValid())
            return TIM_ERR_SDKUNINIT;
    }
    // loginDone owns the relay once it is posted; it is deleted here only when the post is
    // refused.
    auto* relay = new LoginRelay{cb, user_data};
    const QJsonObject frame{{QStringLiteral("op"), QStringLiteral("login")},
                            {QStringLiteral("userId"), QString::fromLatin1(user_id)},
                            {QStringLiteral("sig"), QString::fromLatin1(user_sig)}};
    if (!post(frame, loginDone, relay)) {
        delete relay;
        return TIM_ERR_SDKUNINIT;
    }
    return TIM_SUCC;
}

IMSDK_EXPORT int TIMGroupJoin(const char* group_id, const char*, TIMCommCallback cb,
                              const void* user_data) {
    if (!plainText(group_id, kMaxId * 4))
        return TIM_ERR_PARAM;
    // Parameter errors are reported before the sign-in check.
    if (!sdk().signedIn)
        return TIM_ERR_NOTLOGIN;
    const QJsonObject frame{{QStringLiteral("op"), QStringLiteral("join")},
                            {QStringLiteral("groupId"), QString::fromUtf8(group_id)}};
    return post(frame, cb, user_data) ? TIM_SUCC : TIM_ERR_SDKUNINIT;
}

IMSDK_EXPORT int TIMGroupQuit(const char* group_id, TIMCommCallback cb, const void* user_data) {
    if (!plainText(group_id, kMaxId * 4))
        return TIM_ERR_PARAM;
    if (!sdk().signedIn)
        return TIM_ERR_NOTLOGIN;
    const QJsonObject frame{{QStringLiteral("op"), QStringLiteral("quit")},
                            {QStringLiteral("groupId"), QString::fromUtf8(group_id)}};
    return post(frame, cb, user_data) ? TIM_SUCC : TIM_ERR_SDKUNINIT;
}

IMSDK_EXPORT int TIMMsgSendNewMsg(const char* conv_id, enum TIMConvType conv_type,
                                  const char* json_msg_param, TIMCommCallback cb,
                                  const void* user_data) {
    if (conv_type != kTIMConv_Group)
        return TIM_ERR_CONV;
    if (!plainText(conv_id, kMaxId * 4))
        return TIM_ERR_PARAM;
    QJsonParseError error;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(json_msg_param ? json_msg_param : ""), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return TIM_ERR_JSON;
    QString text;
    // Only elements of elem_type 0 count, joined in order: text elements "Hi " and "there" send
    // "Hi there". All other element types are dropped.
    for (const QJsonValue& e : doc.object().value(QStringLiteral("message_elem_array")).toArray()) {
        const QJsonObject elem = e.toObject();
        if (elem.value(QStringLiteral("elem_type")).toInt(-1) == 0)
            text += elem.value(QStringLiteral("text_elem_content")).toString();
    }
    // Whitespace-only text is refused, and the length limit applies to the joined text.
    if (text.trimmed().isEmpty() || text.size() > kMaxText)
        return TIM_ERR_PARAM;
    if (!sdk().signedIn)
        return TIM_ERR_NOTLOGIN;
    const QJsonObject frame{{QStringLiteral("op"), QStringLiteral("send")},
                            {QStringLiteral("groupId"), QString::fromLatin1(conv_id)},
                            {QStringLiteral("text"), text}};
    return post(frame, cb, user_data) ? TIM_SUCC : TIM_ERR_SDKUNINIT;
}
