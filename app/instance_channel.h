#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// One running instance per user. The first start holds a lock file and,
// once its main window exists, listens on a local socket beside it; a later
// start finds the lock held, hands its document path (empty: only bring the
// window up) to the running instance over the socket, waits until it has been
// taken (the window opens it once no modal dialog runs), and ends.
//
// The lock is the one the installer and the uninstaller test (install_lock.h).
// Both files live in $XDG_RUNTIME_DIR, or else in the private per-user
// temporary folder; the socket is reachable by its owner only, and a peer of
// another user is refused. The lock records the holder's process id, so a
// lock left behind by a killed instance does not stop the next start, and the
// listener replaces the socket file such an instance left.
class InstanceChannel : public QObject {
    Q_OBJECT
public:
    // Longest path a message may carry, in UTF-8 bytes.
    static constexpr int kMaxPathBytes = 1 << 20;

    enum class Role {
        First,   // this process is the running instance
        Second,  // another instance runs
        Alone,   // no lock could be made here: run without the block
    };

    explicit InstanceChannel(QObject* parent = nullptr);
    // A channel in `folder` with files named after `name` (tests).
    InstanceChannel(const QString& folder, const QString& name, QObject* parent = nullptr);
    ~InstanceChannel() override;

    Role acquire();
    // The first instance starts answering later starts. False when the socket
    // cannot be made.
    bool listen();
    // A later start's hand-over; true once the running instance has taken
    // the path.
    bool forward(const QString& path, int timeoutMs = 3000);

    QString lockPath() const;
    QString socketPath() const;

    // "$XDG_RUNTIME_DIR" when it is a folder only this user can enter, else
    // the private temporary folder; empty when neither is usable.
    static QString defaultFolder();

    // Wire format of one hand-over: "ZOV1", the path's UTF-8 length as a
    // big-endian 32-bit number, the bytes. The receiver answers one byte 0x06
    // after handling it.
    static QByteArray encodeMessage(const QString& path);
    enum class Decoded { Incomplete, Complete, Bad };
    static Decoded decodeMessage(const QByteArray& buffer, QString* path);

Q_SIGNALS:
    // A later start's path, or an empty text for a start without a document.
    void pathReceived(const QString& path);

private:
    void onNewConnection();
    void onReadable(QLocalSocket* socket);

    QString folder_;
    QString name_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};
