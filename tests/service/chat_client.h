/*
 * Drives one chat connection for the tests. The constructor wires the socket's signals to two
 * flags and two lists. open() connects and waits. Each request() stamps a rising seq on its frame,
 * sends it, and spins the event loop until a result carrying that seq appears. Incoming frames
 * whose op is "msg" are unpacked line by line into messages, and every other frame goes whole into
 * results, where waitCode() searches it. Nothing is ever removed from either list, so a test can
 * count lines received long before.
 */
#pragma once

// A chat socket as the tests see one: the relay's JSON over a QWebSocket,
// one request at a time with its answer awaited.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWebSocket>

namespace chattest {

class ChatClient {
public:
    ChatClient() {
        QObject::connect(&socket_, &QWebSocket::connected, [this] { connected_ = true; });
        QObject::connect(&socket_, &QWebSocket::disconnected, [this] { closed_ = true; });
        // A text frame that is not a JSON object parses to an empty object. Its op is not "msg",
        // so it lands in results with no seq, and no waitCode call ever matches it.
        QObject::connect(&socket_, &QWebSocket::textMessageReceived, [this](const QString& m) {
            const QJsonObject o = QJsonDocument::fromJson(m.toUtf8()).object();
            if (o.value(QStringLiteral("op")).toString() == QLatin1String("msg"))
                for (const auto& v : o.value(QStringLiteral("messages")).toArray())
                    messages.append(v.toObject());
            else
                results.append(o);
        });
    }

    // ws://<host:port of base>/chat/1
    bool open(const QString& baseUrl) {
        QString url = baseUrl;
        url.replace(QStringLiteral("http://"), QStringLiteral("ws://"));
        socket_.open(QUrl(url + QStringLiteral("/chat/1")));
        (void)QTest::qWaitFor([&] { return connected_ || closed_; }, 5000);
        // A disconnect ends the wait early as well, and then false is returned without waiting the
        // full five seconds.
        return connected_;
    }

    // Sends the request with the next "seq" and returns the answer's code
    // (-1 when none came in time).
    int request(QJsonObject frame) {
        // Pre-increment makes the first seq 1. The relay's answer is matched back to this request
        // by that number alone.
        const qint64 seq = ++seq_;
        frame.insert(QStringLiteral("seq"), seq);
        socket_.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson()));
        return waitCode(seq);
    }
    void sendRaw(const QString& text) { socket_.sendTextMessage(text); }
    int waitCode(qint64 seq) {
        int code = -1;
        (void)QTest::qWaitFor(
            [&] {
                for (const auto& r : results)
                    if (static_cast<qint64>(r.value(QStringLiteral("seq")).toDouble()) == seq) {
                        code = r.value(QStringLiteral("code")).toInt(-1);
                        return true;
                    }
                return false;
            },
            5000);
        return code;
    }

    int login(qint64 userId, const QString& sig) {
        return request({{QStringLiteral("op"), QStringLiteral("login")},
                        {QStringLiteral("userId"), QString::number(userId)},
                        {QStringLiteral("sig"), sig}});
    }
    int join(const QString& group) {
        return request(
            {{QStringLiteral("op"), QStringLiteral("join")}, {QStringLiteral("groupId"), group}});
    }
    int quit(const QString& group) {
        return request(
            {{QStringLiteral("op"), QStringLiteral("quit")}, {QStringLiteral("groupId"), group}});
    }
    int send(const QString& group, const QString& text, const QJsonObject& extra = {}) {
        QJsonObject f{{QStringLiteral("op"), QStringLiteral("send")},
                      {QStringLiteral("groupId"), group},
                      {QStringLiteral("text"), text}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            f.insert(it.key(), it.value());
        return request(f);
    }
    bool isClosed() const { return closed_; }

    QList<QJsonObject> results;
    QList<QJsonObject> messages;

private:
    QWebSocket socket_;
    qint64 seq_ = 0;
    bool connected_ = false;
    bool closed_ = false;
};

}  // namespace chattest
