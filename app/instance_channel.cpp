/*
 * Implements the single-instance hand-over. `acquire` tries a lock file to decide this process's
 * role. The first instance then calls `listen` to open a local socket that only its owner can
 * reach. A later start calls `forward`, which sends one encoded message and waits for a one-byte
 * answer. On the receiving side, `onNewConnection` refuses peers of other users and arms a
 * timeout. `onReadable` gathers bytes until `decodeMessage` calls them complete or bad, then emits
 * `pathReceived` and answers. Encoder and decoder share the header layout and the size cap.
 */
#include "app/instance_channel.h"

#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QTimer>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/file_utils.h"
#include "foundation/install_lock.h"

namespace {

// The header is 8 bytes: these four magic bytes, then a 4-byte length.
const char kMagic[] = "ZOV1";
constexpr int kHeaderBytes = 8;
constexpr char kAck = 0x06;
// A peer that connects and never completes its message is dropped.
constexpr int kPeerTimeoutMs = 5000;

// The kernel reports the connecting process's user id, which is compared with this process's
// effective user id. A failed query refuses the peer. Where `SO_PEERCRED` is not defined, every
// peer is accepted.
bool peerIsThisUser(QLocalSocket* socket) {
#ifdef SO_PEERCRED
    struct ucred cred;
    socklen_t size = sizeof(cred);
    const int fd = static_cast<int>(socket->socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) {
        return false;
    }
    return cred.uid == ::geteuid();
#else
    Q_UNUSED(socket);
    return true;
#endif
}

}  // namespace

InstanceChannel::InstanceChannel(QObject* parent)
    : InstanceChannel(defaultFolder(), QString::fromLatin1(kInstallLockName), parent) {}

InstanceChannel::InstanceChannel(const QString& folder, const QString& name, QObject* parent)
    : QObject(parent), folder_(folder), name_(name) {}

InstanceChannel::~InstanceChannel() {
    if (server_) {
        server_->close();
    }
    // The lock file goes with the QLockFile.
}

QString InstanceChannel::defaultFolder() {
    return installLockFolder();
}

QString InstanceChannel::lockPath() const {
    return QDir(folder_).absoluteFilePath(name_ + QStringLiteral(".lock"));
}

QString InstanceChannel::socketPath() const {
    return QDir(folder_).absoluteFilePath(name_ + QStringLiteral(".sock"));
}

InstanceChannel::Role InstanceChannel::acquire() {
    // Without a folder no lock is tried at all, rather than one at a relative path.
    if (folder_.isEmpty()) {
        qWarning() << "single instance: no private folder for the lock";
        return Role::Alone;
    }
    lock_ = std::make_unique<QLockFile>(lockPath());
    // Only a dead holder makes a lock stale, never its age: an instance may
    // run for days.
    lock_->setStaleLockTime(0);
    // A zero timeout makes `tryLock` return at once instead of waiting for the holder.
    if (lock_->tryLock(0)) {
        return Role::First;
    }
    const QLockFile::LockError error = lock_->error();
    // With no lock held, `listen` later returns false without opening a socket.
    lock_.reset();
    // Only a lock held by another process means a second start; permission and other errors fall
    // back to running alone.
    if (error == QLockFile::LockFailedError) {
        return Role::Second;
    }
    qWarning() << "single instance: the lock cannot be made:" << lockPath();
    return Role::Alone;
}

bool InstanceChannel::listen() {
    // Listening needs the lock. A repeated call only reports whether the server is already open.
    if (!lock_ || server_) {
        return server_ != nullptr;
    }
    server_ = new QLocalServer(this);
    // The socket file is made accessible to its owning user only.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock: a socket file here can only be left over by an
    // instance that was killed.
    QLocalServer::removeServer(socketPath());
    if (!server_->listen(socketPath())) {
        qWarning() << "single instance: cannot listen on" << socketPath() << server_->errorString();
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &InstanceChannel::onNewConnection);
    return true;
}

void InstanceChannel::onNewConnection() {
    // Drains every pending connection in one signal.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Deletion on disconnect covers both a finished hand-over and an aborted peer.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket)) {
            qWarning() << "single instance: refused a peer of another user";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        QPointer<QLocalSocket> guard(socket);
        // The timer's context is the socket, so it is dropped if the socket goes first; the
        // `QPointer` covers deletion that is pending but not yet done. It also aborts a socket
        // still open after a complete message.
        QTimer::singleShot(kPeerTimeoutMs, socket, [guard] {
            if (guard) {
                guard->abort();
                guard->deleteLater();
            }
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadable(socket); });
        // Bytes may have arrived before the `readyRead` connection was made.
        if (socket->bytesAvailable() > 0) {
            onReadable(socket);
        }
    }
}

void InstanceChannel::onReadable(QLocalSocket* socket) {
    // Partial input lives on the socket itself as a dynamic property between reads, so several
    // peers can be served at once.
    QByteArray buffer = socket->property("zovBuffer").toByteArray();
    buffer += socket->readAll();
    QString path;
    switch (decodeMessage(buffer, &path)) {
        case Decoded::Incomplete:
            socket->setProperty("zovBuffer", buffer);
            return;
        case Decoded::Bad:
            qWarning() << "single instance: dropped a malformed message";
            socket->abort();
            socket->deleteLater();
            return;
        case Decoded::Complete:
            break;
    }
    socket->setProperty("zovBuffer", QByteArray());
    // Further bytes on this socket are no longer decoded.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    // Emitted before the answer byte, so slots connected directly have run before the sender
    // returns.
    Q_EMIT pathReceived(path);
    // The sender waits for this: it ends only after the path was taken.
    socket->write(&kAck, 1);
    socket->flush();
    socket->disconnectFromServer();
}

bool InstanceChannel::forward(const QString& path, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs)) {
        // Not listening yet (its window is still being built) or gone.
        qDebug() << "single instance: the running instance does not answer";
        return false;
    }
    const QByteArray message = encodeMessage(path);
    socket.write(message);
    // Every byte must be written; any wait that times out counts as no hand-over.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(timeoutMs)) {
            return false;
        }
    }
    // A peer that closes or stays silent without answering yields false.
    if (!socket.waitForReadyRead(timeoutMs)) {
        return false;
    }
    const QByteArray answer = socket.read(1);
    socket.disconnectFromServer();
    // Only the exact acknowledgement byte counts as taken.
    return answer.size() == 1 && answer.at(0) == kAck;
}

QByteArray InstanceChannel::encodeMessage(const QString& path) {
    const QByteArray bytes = path.toUtf8();
    QByteArray message(kMagic, 4);
    char length[4];
    // "a/b" encodes as "ZOV1", 00 00 00 03, "a/b": 11 bytes in all.
    qToBigEndian<quint32>(static_cast<quint32>(bytes.size()), length);
    message.append(length, 4);
    message.append(bytes);
    return message;
}

InstanceChannel::Decoded InstanceChannel::decodeMessage(const QByteArray& buffer, QString* path) {
    // The magic is compared even on short buffers, so "ZO" waits as incomplete while "ZX" is
    // refused at once.
    const int magicSeen = qMin(buffer.size(), 4);
    if (buffer.left(magicSeen) != QByteArray(kMagic, magicSeen)) {
        return Decoded::Bad;
    }
    if (buffer.size() < kHeaderBytes) {
        return Decoded::Incomplete;
    }
    const quint32 length = qFromBigEndian<quint32>(buffer.constData() + 4);
    // The length is capped before `total` is computed, so the sum stays within `int` (at most 8 +
    // 2^20).
    if (length > static_cast<quint32>(kMaxPathBytes)) {
        return Decoded::Bad;
    }
    const int total = kHeaderBytes + static_cast<int>(length);
    if (buffer.size() < total) {
        return Decoded::Incomplete;
    }
    if (buffer.size() > total) {
        // One message a connection.
        return Decoded::Bad;
    }
    const QByteArray bytes = buffer.mid(kHeaderBytes);
    const QString text = QString::fromUtf8(bytes);
    // Invalid UTF-8 or an embedded zero would not name a file.
    if (text.toUtf8() != bytes || text.contains(QChar(0))) {
        return Decoded::Bad;
    }
    *path = text;
    return Decoded::Complete;
}
