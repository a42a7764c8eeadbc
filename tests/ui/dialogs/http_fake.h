/*
 * Serves scripted HTTP replies on a loopback port for tests. The constructor starts listening at
 * once, and each accepted socket calls serve() on every readyRead. serve() gathers bytes until a
 * whole request and its body are in, then records it. It passes the path, without its query,
 * either to respond() or, while hold is on, to a queue that release() drains. respond() writes a
 * single reply and closes the connection.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A loopback HTTP/1.1 server that reads whole requests (with their bodies)
// and answers by path with a status and a body; 404 for unknown paths. A
// path prefix ending in "*" answers every path below it.
class HttpFake : public QTcpServer {
public:
    struct Request {
        QByteArray method;
        QByteArray target;
        QMap<QByteArray, QByteArray> headers;  // lower-case names
        QByteArray body;
    };

    // The loop drains every queued connection, since one newConnection signal can stand for
    // several. Each socket is the context of its own handlers, so they go away with it when
    // deleteLater runs after the peer disconnects.
    HttpFake() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost, 0);
    }

    // listen() asked for port 0, so the URL carries the port actually bound.
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
    // A later call for the same path replaces the earlier answer; a path ending in "*" matches by
    // prefix in respond().
    void answer(const QByteArray& path, int status, const QByteArray& body) {
        answers_.insert(path, qMakePair(status, body));
    }
    const QList<Request>& requests() const { return requests_; }
    // Requests keep waiting for their answer until release().
    void hold(bool on) { hold_ = on; }
    int held() const { return held_.size(); }
    // Sockets deleted while held read as null through their QPointer and are skipped. Hold is
    // switched off first, so requests arriving after this are answered at once.
    void release() {
        hold_ = false;
        for (const auto& h : qAsConst(held_)) {
            if (h.first)
                respond(h.first, h.second);
        }
        held_.clear();
    }

private:
    void serve(QTcpSocket* s) {
        // Bytes are kept per socket across readyRead calls, because a request may arrive in
        // pieces.
        QByteArray& buffer = pending_[s];
        buffer += s->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request r;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.method = first.value(0);
        r.target = first.value(1);
        // Splitting on '\n' leaves a trailing '\r' that trimmed() removes; a line with no colon,
        // or starting with one, is not taken as a header.
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                r.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                 lines[i].mid(colon + 1).trimmed());
        }
        // A missing Content-Length means no body. For example, headers ending at index 100 with
        // length 5 need 109 bytes buffered before the request is taken.
        const int length = r.headers.value("content-length", "0").toInt();
        if (buffer.size() < end + 4 + length)
            return;  // the body is still coming
        r.body = buffer.mid(end + 4, length);
        // Only a complete request leaves pending_, so an unfinished one keeps collecting on the
        // next readyRead.
        pending_.remove(s);
        requests_ << r;
        const QByteArray path = r.target.split('?').value(0);
        if (hold_) {
            held_.append({QPointer<QTcpSocket>(s), path});
            return;
        }
        respond(s, path);
    }

    void respond(QTcpSocket* s, const QByteArray& path) {
        QPair<int, QByteArray> a(404, QByteArray());
        for (auto it = answers_.cbegin(); it != answers_.cend(); ++it) {
            const QByteArray& key = it.key();
            if (key == path || (key.endsWith('*') && path.startsWith(key.chopped(1))))
                a = it.value();
        }
        // The reason phrase is a fixed "X"; Connection: close together with disconnectFromHost
        // limits each socket to one exchange.
        s->write("HTTP/1.1 " + QByteArray::number(a.first) +
                 " X\r\nContent-Type: "
                 "application/json\r\nContent-Length: " +
                 QByteArray::number(a.second.size()) + "\r\nConnection: close\r\n\r\n" + a.second);
        s->disconnectFromHost();
    }

    QMap<QByteArray, QPair<int, QByteArray>> answers_;
    QMap<QTcpSocket*, QByteArray> pending_;
    QList<Request> requests_;
    bool hold_ = false;
    QList<QPair<QPointer<QTcpSocket>, QByteArray>> held_;
};
