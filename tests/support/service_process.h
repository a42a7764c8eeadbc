#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Form items in order; keys may repeat ("draftId[]").
using ServiceItems = QList<QPair<QString, QString>>;

// The real zov-service for a test: started from the folder of the test binary
// on 127.0.0.1 and a free port, in a fresh temporary data folder unless one is
// given (so a test can restart on the same data). Stopped when destroyed.
//
//   ServiceProcess service;
//   QVERIFY2(service.start(&error), qPrintable(error));
//   const QJsonObject user = service.registerAndSignIn("13800000001", "secret");
//   // apiBase = service.baseUrl() + "/index.php", roomBase = service.baseUrl()
class ServiceProcess {
public:
    explicit ServiceProcess(const QString& dataDir = {});
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // Starts the program with --listen 127.0.0.1:0 (and extraArgs) and waits up
    // to 10 s for its "zov-service listening on URL" line. May be called again
    // after stop() or killHard(): the data folder stays.
    bool start(QString* error = nullptr, const QStringList& extraArgs = {});
    bool isRunning() const;
    QString baseUrl() const;  // "http://127.0.0.1:PORT"
    QString apiBase() const { return baseUrl() + QStringLiteral("/index.php"); }
    QString dataDir() const;
    void stop();  // SIGTERM, then wait
    // Whether the last stop() ended the program with exit code 0 (no crash on the way out).
    bool stoppedCleanly() const { return stoppedCleanly_; }
    void killHard();      // SIGKILL, then wait
    QString log() const;  // what the program printed so far (standard output and error)

    // The last sign-in code the service's default code sender logged for phone
    // (waits up to 5 s for it to appear); empty when none.
    QString codeFor(const QString& phone) const;

    // Blocking requests to the service (path from the listener's root, e.g.
    // "/index.php/api/dictionary/all" or "/room/search"). The body is form data
    // with every key and value percent-encoded ('+' as %2B), as the client sends
    // it. Returns the reply's JSON object (empty when none); httpStatus gets the
    // HTTP status (0 for a transport failure).
    QJsonObject get(const QString& path, const ServiceItems& items,
                    int* httpStatus = nullptr) const;
    QJsonObject post(const QString& path, const ServiceItems& items,
                     int* httpStatus = nullptr) const;
    QJsonObject postRaw(const QString& path, const QByteArray& body,
                        int* httpStatus = nullptr) const;

    // Appends the client's common fields; with a signed-in user (the "user"
    // object of a sign-in reply) also "cur_user_id" and "token".
    static void addCommonFields(ServiceItems& items, const QJsonObject& user = {});
    static QString tokenOf(const QJsonObject& user);
    static qint64 idOf(const QJsonObject& user);

    // Registers phone with password (asks for a code, reads it from the log,
    // registers, signs in with the password) as the client does, sending the
    // md5 of the password. Returns the sign-in reply's "user" object ("id",
    // "tokeninfo" with "token", ...), or an empty object with error set.
    QJsonObject registerAndSignIn(const QString& phone, const QString& password,
                                  QString* error = nullptr) const;

private:
    QJsonObject request(const QByteArray& verb, const QString& path, const ServiceItems& items,
                        const QByteArray* rawBody, int* httpStatus) const;
    void drain() const;

    std::unique_ptr<QTemporaryDir> tempDir_;
    QString dataDir_;
    std::unique_ptr<QProcess> process_;
    QString baseUrl_;
    mutable QString log_;
    bool stoppedCleanly_ = false;
};
