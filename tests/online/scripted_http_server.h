#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// One HTTP request as it arrived on the wire.
struct WireRequest {
    QByteArray method;
    QByteArray target;  // path and query as sent
    QByteArray head;    // request line and headers
    QByteArray body;

    QString path() const { return QString::fromUtf8(target.left(indexOfQuery())); }
    QByteArray rawQuery() const {
        const int q = indexOfQuery();
        return q < target.size() ? target.mid(q + 1) : QByteArray();
    }
    // The items of the query (GET) or the form body (POST), decoded the way
    // a form decoder does it: '+' is a space, %XX a byte, UTF-8 text.
    QList<QPair<QString, QString>> items() const {
        return decodeForm(method == "GET" ? rawQuery() : body);
    }
    QStringList keys() const {
        QStringList out;
        for (const auto& item : items()) {
            out << item.first;
        }
        return out;
    }
    QStringList values(const QString& key) const {
        QStringList out;
        for (const auto& item : items()) {
            if (item.first == key) {
                out << item.second;
            }
        }
        return out;
    }
    static QList<QPair<QString, QString>> decodeForm(const QByteArray& text) {
        QList<QPair<QString, QString>> out;
        if (text.isEmpty()) {
            return out;
        }
        for (QByteArray part : text.split('&')) {
            part.replace('+', ' ');
            const int eq = part.indexOf('=');
            const QByteArray key = eq < 0 ? part : part.left(eq);
            const QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
            out.append({QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                        QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
        }
        return out;
    }

private:
    int indexOfQuery() const {
        const int q = target.indexOf('?');
        return q < 0 ? target.size() : q;
    }
};

// Splits a byte stream of HTTP/1.1 requests into whole requests (bodies by
// Content-Length); what is left stays in `buffer`.
inline QList<WireRequest> takeRequests(QByteArray& buffer) {
    QList<WireRequest> out;
    for (;;) {
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            break;
        }
        WireRequest r;
        r.head = buffer.left(end);
        qint64 length = 0;
        for (const QByteArray& line : r.head.split('\n')) {
            const QByteArray l = line.trimmed();
            if (l.toLower().startsWith("content-length:")) {
                length = l.mid(15).trimmed().toLongLong();
            }
        }
        if (buffer.size() < end + 4 + length) {
            break;
        }
        const QList<QByteArray> first = r.head.left(r.head.indexOf("\r\n")).split(' ');
        r.method = first.value(0);
        r.target = first.value(1);
        r.body = buffer.mid(end + 4, int(length));
        buffer.remove(0, end + 4 + int(length));
        out.append(r);
    }
    return out;
}

// Closes a server's connections before its members go: their signals must
// not reach handlers of a half-destroyed server.
inline void closeConnections(QTcpServer* server) {
    const auto all = server->findChildren<QTcpSocket*>();
    for (QTcpSocket* s : all) {
        s->disconnect();
    }
    qDeleteAll(server->findChildren<QTcpSocket*>(QString(), Qt::FindDirectChildrenOnly));
}

// A loopback HTTP server scripted per path, for the replies the real service
// never sends: an HTML page with 200, an error status, a reset connection, a
// body shorter than announced, a reply that never comes. Records every
// request. Unscripted paths get 404.
class ScriptedHttpServer : public QTcpServer {
public:
    enum class Kind { Answer, Reset, Short, Never };
    struct Script {
        Kind kind = Kind::Answer;
        int status = 200;
        QByteArray type = "application/json";
        QByteArray body;
    };

    ScriptedHttpServer() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost, 0);
    }
    ~ScriptedHttpServer() override { closeConnections(this); }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
    void answer(const QString& path, int status, const QByteArray& body,
                const QByteArray& type = "application/json") {
        Script s;
        s.status = status;
        s.body = body;
        s.type = type;
        scripts_.insert(path, s);
    }
    void script(const QString& path, Kind kind, const QByteArray& body = QByteArray()) {
        Script s;
        s.kind = kind;
        s.body = body;
        scripts_.insert(path, s);
    }
    const QList<WireRequest>& requests() const { return requests_; }
    void clear() { requests_.clear(); }
    // Drops every open connection, also those held without an answer.
    void dropAll() {
        for (QTcpSocket* s : findChildren<QTcpSocket*>()) {
            s->abort();
        }
    }

private:
    void serve(QTcpSocket* s) {
        QByteArray& buffer = pending_[s];
        buffer += s->readAll();
        for (const WireRequest& r : takeRequests(buffer)) {
            requests_.append(r);
            const Script sc = scripts_.value(r.path(), Script{Kind::Answer, 404, "text/plain", {}});
            switch (sc.kind) {
                case Kind::Reset:
                    s->abort();
                    return;
                case Kind::Never:
                    return;
                case Kind::Short:
                    s->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                        "Content-Length: " +
                        QByteArray::number(sc.body.size() * 2) + "\r\n\r\n" + sc.body);
                    s->flush();
                    s->disconnectFromHost();
                    return;
                case Kind::Answer:
                    s->write("HTTP/1.1 " + QByteArray::number(sc.status) + " X\r\nContent-Type: " +
                             sc.type + "\r\nContent-Length: " + QByteArray::number(sc.body.size()) +
                             "\r\nConnection: close\r\n\r\n" + sc.body);
                    s->disconnectFromHost();
                    return;
            }
        }
    }

    QMap<QString, Script> scripts_;
    QMap<QTcpSocket*, QByteArray> pending_;
    QList<WireRequest> requests_;
};

// Sits between the client and the real service: forwards both ways unchanged
// and records each request the client sent, so a test can read the items on
// the wire while the real service answers them.
class RecordingProxy : public QTcpServer {
public:
    explicit RecordingProxy(quint16 targetPort) : targetPort_(targetPort) {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = nextPendingConnection()) {
                auto* upstream = new QTcpSocket(client);
                upstream->connectToHost(QHostAddress::LocalHost, targetPort_);
                QPointer<QTcpSocket> up(upstream);
                connect(client, &QTcpSocket::readyRead, client, [this, client, up] {
                    const QByteArray bytes = client->readAll();
                    QByteArray& buffer = pending_[client];
                    buffer += bytes;
                    requests_ += takeRequests(buffer);
                    if (up) {
                        up->write(bytes);
                    }
                });
                connect(upstream, &QTcpSocket::readyRead, client,
                        [client, upstream] { client->write(upstream->readAll()); });
                connect(upstream, &QTcpSocket::disconnected, client,
                        [client] { client->disconnectFromHost(); });
                connect(client, &QTcpSocket::disconnected, client, [this, client] {
                    pending_.remove(client);
                    client->deleteLater();
                });
            }
        });
        listen(QHostAddress::LocalHost, 0);
    }
    ~RecordingProxy() override { closeConnections(this); }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
    const QList<WireRequest>& requests() const { return requests_; }
    void clear() { requests_.clear(); }

private:
    quint16 targetPort_;
    QMap<QTcpSocket*, QByteArray> pending_;
    QList<WireRequest> requests_;
};
