/*
 * The server listens on an ephemeral loopback port chosen at construction, which base() reports.
 * Each accepted socket is served on readyRead and deleted when it disconnects. answer() registers
 * or replaces the body and content type for a path, and targets() lists every request target in
 * arrival order, query included.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

// A loopback HTTP/1.1 server for the online pieces' tests: answers GET
// requests by path (query ignored) with the bodies it was given, 404
// otherwise, and records every request target.
class FakeService : public QTcpServer {
public:
    FakeService() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost, 0);
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
    void answer(const QString& path, const QByteArray& body, const QByteArray& type) {
        bodies_.insert(path, qMakePair(body, type));
    }
    const QStringList& targets() const { return targets_; }

private:
    void serve(QTcpSocket* s) {
        // Bytes are gathered per socket until the blank line that ends the headers; any request
        // body is not read.
        QByteArray& buffer = pending_[s];
        buffer += s->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        // The target is the second word of the request line: "GET /a?x=1 HTTP/1.1" records
        // "/a?x=1" and looks up "/a".
        const QList<QByteArray> line = buffer.left(buffer.indexOf("\r\n")).split(' ');
        buffer.remove(0, end + 4);
        const QString target = line.size() > 1 ? QString::fromUtf8(line[1]) : QString();
        targets_ << target;
        const QString path = target.section(QLatin1Char('?'), 0, 0);
        QByteArray response;
        if (bodies_.contains(path)) {
            const auto& b = bodies_.value(path);
            response = "HTTP/1.1 200 OK\r\nContent-Type: " + b.second +
                       "\r\nContent-Length: " + QByteArray::number(b.first.size()) +
                       "\r\nConnection: close\r\n\r\n" + b.first;
        } else {
            response = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        }
        // One request per connection: the reply asks the client to close, and the server
        // disconnects after writing.
        s->write(response);
        s->disconnectFromHost();
    }

    QMap<QString, QPair<QByteArray, QByteArray>> bodies_;
    QMap<QTcpSocket*, QByteArray> pending_;
    QStringList targets_;
};
